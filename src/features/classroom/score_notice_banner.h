#pragma once

#include "features/classroom/dismissible_banner.h"

// The strip that tells a student about a new score: a grade icon, the notice
// (plain text) and "知道了", which runs onDismiss.
class ScoreNoticeBanner : public DismissibleBanner
{
    Q_OBJECT

public:
    explicit ScoreNoticeBanner(std::function<void()> onDismiss, QWidget *parent = nullptr);
};
