#pragma once

#include "ui/in_window_dialog.h"

class Navigator;

// Asks for consent to the current privacy policy, inside the window over the
// dimmed page that asked. Esc and a press on the scrim are ignored, and there
// is no way to decline: "同意并继续" accepts. "查看完整政策" opens the policy
// page; the dialog hides while its page is covered and comes back when the
// page is shown again.
class PrivacyConsentDialog : public CentredDialog
{
    Q_OBJECT

public:
    PrivacyConsentDialog(QWidget *page, Navigator &navigator);

    void reject() override;
};
