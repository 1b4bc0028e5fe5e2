#pragma once

#include <QDialog>

class Navigator;

// Asks for consent to the current privacy policy. Modal over the page that
// asked; Esc and the window's close request are ignored, and there is no way
// to decline: "同意并继续" accepts. "查看完整政策" opens the policy page; since
// a modal window stays above the window's pages, the dialog hides while its
// page is covered and comes back when the page is shown again.
class PrivacyConsentDialog : public QDialog
{
    Q_OBJECT

public:
    PrivacyConsentDialog(QWidget *page, Navigator &navigator);

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    bool m_waitingForPage = false;
};
