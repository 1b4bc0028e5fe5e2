#pragma once

#include <QPushButton>

class ProgressPhase;

// The four button styles of the theme.
enum class ButtonVariant { filled, tonal, outlined, text };

// A push button in one of the theme's styles (the application style sheet
// matches its "variant" property), with an optional Material icon before the
// text. While busy it is disabled and a spinning ring takes the icon's place.
class ThemedButton : public QPushButton
{
    Q_OBJECT

public:
    ThemedButton(ButtonVariant variant, const QString &text, const QString &iconName = QString(),
                 QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    static constexpr int busyIndicatorSize = 18;

private:
    QColor contentColor() const;
    void showIconGlyph();
    void showBusyFrame();

    ButtonVariant m_variant;
    QString m_iconName;
    bool m_busy = false;
    ProgressPhase *m_phase = nullptr;
};
