#pragma once

#include "ui/navigator.h"

#include <QStringList>

#include <any>

// A Navigator that records where a page sent the user instead of going
// there. For widget tests only (header-only: the support library links no widgets).
class RecordingNavigator final : public Navigator
{
public:
    void go(const QString &location, std::any) override { wentTo << location; }
    void push(const QString &location, std::any attachment) override
    {
        pushed << location;
        lastAttachment = std::move(attachment);
    }
    void pop() override { ++pops; }

    QStringList wentTo;
    QStringList pushed;
    std::any lastAttachment;
    int pops = 0;
};
