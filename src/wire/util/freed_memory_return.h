#pragma once

#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

// Gives the heap pages that large transient buffers left free back to the
// system. A room frame of a megabyte passes through several copies of its
// size (Qt's frame, its text, the parse, a server's copy for each receiver);
// glibc serves them from its heap, between the small long-lived blocks the
// frames are decoded into, and keeps their pages once they are freed. A
// teacher's client held several times the memory of the pages it caches, and
// the room server, whose live heap stayed near 22 MB during a lesson of sixty
// students, kept 450 MB after it.
//
// Returning the pages takes some milliseconds (up to a hundred in the
// server) and costs the next frames fresh pages, so it waits for a pause of
// `pause` without a large frame. Under steady traffic, which never pauses, it
// happens at the latest `longest` after the first large frame not yet
// followed by a return; without `longest`, only a pause returns them.
class FreedMemoryReturn
{
public:
    // The C library's return of free heap pages; does nothing where the C library is not glibc.
    static void returnFreeHeapPages();

    // giveBack does the return (returnFreeHeapPages); an owner that keeps
    // buffers of its own for large frames frees them first.
    FreedMemoryReturn(std::chrono::milliseconds pause, std::optional<std::chrono::milliseconds> longest,
                      std::function<void()> giveBack);

    // A frame of `bytes` arrived; its copies are freed once it is handled. Small frames are ignored.
    void frameArrived(qsizetype bytes);

private:
    void giveBack();

    QTimer m_pause;
    QTimer m_longest;
    bool m_hasLongest;
    std::function<void()> m_giveBack;
};
