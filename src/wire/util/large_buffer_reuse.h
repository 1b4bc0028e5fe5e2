#pragma once

// Frames and pages of several megabytes pass through fresh buffers many times
// per message (socket, frame, text, parse). glibc serves such sizes with mmap
// and gives them back at once, so every buffer costs a page fault per 4 KB
// (10-20 us each on virtual machines), and processes that fault in pages at
// the same time wait on each other in the kernel. Served from the heap and
// kept for reuse, the same buffers cost a copy only; FreedMemoryReturn gives
// the kept memory back once the frames pause. Called once, first thing in a
// process that reads or writes stroke pages; does nothing without glibc.
void keepLargeBuffersForReuse();
