#pragma once

#include <QJSValue>
#include <QString>

#include <memory>
#include <optional>

class MathJaxTextMeasurer;
class QJSEngine;

// MathJax 3 in Qt's JavaScript engine: the packaged typesetter module (bundled
// at configure time, compiled ahead of time, embedded as a resource), loaded
// when the engine is made. It turns TeX into MathJax's SVG. Lives on, and is
// used from, the thread that makes it.
//
// A formula's source is handed to the module as a string argument; it is only
// ever parsed as TeX, never evaluated as script.
class MathJaxEngine
{
public:
    MathJaxEngine();
    ~MathJaxEngine();
    MathJaxEngine(const MathJaxEngine &) = delete;
    MathJaxEngine &operator=(const MathJaxEngine &) = delete;

    // Whether the module loaded; when it did not, nothing can be typeset.
    bool isLoaded() const;

    // The formula as one <svg> element, or nothing for TeX MathJax cannot
    // typeset, nested too deep for the engine's stack, or longer than 4,096
    // characters.
    std::optional<QString> typeset(const QString &source, bool display);

    // Collects the script's garbage and hands memory the C allocator holds
    // freed back to the system: for a pause after typesetting.
    void releaseMemory();

private:
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<MathJaxTextMeasurer> m_measurer;
    QJSValue m_typeset;
};
