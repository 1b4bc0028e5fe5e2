#pragma once

#include "features/classroom/dismissible_banner.h"

// A full-width warning strip on the teacher's page: an information icon in
// the warning colour on a light warning fill, the message (plain text) and a
// "知道了" button that runs onDismiss.
class CollaborationHintBanner : public DismissibleBanner
{
    Q_OBJECT

public:
    CollaborationHintBanner(const QString &message, std::function<void()> onDismiss, QWidget *parent = nullptr);
};
