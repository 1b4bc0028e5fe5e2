#include "formula_view/application_formula_typesetter.h"

#include "formula/formula_typesetter.h"

#include <QCoreApplication>
#include <QPointer>

FormulaTypesetter *applicationFormulaTypesetter()
{
    // QPointer turns null when the application object deletes its child, so a later call never
    // returns a dangling pointer.
    static QPointer<FormulaTypesetter> typesetter;
    if (!typesetter)
        typesetter = new FormulaTypesetter(QCoreApplication::instance());
    return typesetter;
}
