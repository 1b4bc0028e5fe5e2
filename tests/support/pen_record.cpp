/*
 * Fills one fixed JSON template for a stroke, so records differ just in their tag and optional
 * author.
 */
#include "pen_record.h"

QString penRecord(const QString &tag, const QString &author)
{
    // With no author the key is left out, not written empty.
    const QString authorKey = author.isEmpty() ? QString() : QStringLiteral(R"(,"author_client_id":"%1")").arg(author);
    return QStringLiteral(R"({"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":true,)"
                          R"("points":[{"dx":1.5,"dy":2.5}],"paint":{"blendMode":3,"color":4279900698,)"
                          R"("filterQuality":3,"invertColors":false,"isAntiAlias":false,"strokeCap":1,)"
                          R"("strokeJoin":1,"strokeWidth":3.0,"style":1},"tag":"%1"%2})")
        .arg(tag, authorKey);
}
