#pragma once

#include <QTimer>

#include <chrono>

// Gives the heap pages that large transient buffers left free back to the
// system once such buffers stop coming for a while. A room frame of a
// megabyte passes through several copies of its size (Qt's frame, its text,
// the parse); glibc serves them from its heap, between the small
// long-lived blocks the frames are decoded into, and keeps their pages once
// they are freed, so a teacher's client held several times the memory of the
// pages it caches. Returning the pages takes some milliseconds and costs the
// next frames fresh pages, so it waits for a pause; while frames keep coming
// their buffers reuse the freed pages. Where the C library is not glibc this
// does nothing.
class FreedMemoryReturn
{
public:
    explicit FreedMemoryReturn(std::chrono::milliseconds pause = std::chrono::seconds(1));

    // A large buffer was freed: the pages go back after `pause` without another.
    void largeBufferFreed();

private:
    QTimer m_pause;
};
