#pragma once

#include <QString>

#include <any>

// What a page may do with the navigation stack. Pages receive it when they are
// built, so they can be shown and tested without the application's router.
class Navigator
{
public:
    // Replaces the whole stack with the page of location; attachment is handed to its builder.
    virtual void go(const QString &location, std::any attachment = {}) = 0;
    // Shows the page of location on top of the current one.
    virtual void push(const QString &location, std::any attachment = {}) = 0;
    // Closes the top page and shows the one below; does nothing on the last page.
    virtual void pop() = 0;

protected:
    ~Navigator() = default;
};
