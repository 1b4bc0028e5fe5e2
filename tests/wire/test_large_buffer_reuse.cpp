/*
 * Checks that once keepLargeBuffersForReuse() has run, a 4 MiB malloc leaves glibc's count of
 * separately mapped blocks unchanged.
 */
#include "wire/util/large_buffer_reuse.h"

#include <QTest>

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TestLargeBufferReuse : public QObject
{
    Q_OBJECT

private slots:
    // A frame-sized buffer comes from the heap, not from a mapping of its own.
    void frameSizedBuffersComeFromTheHeap()
    {
#ifdef __GLIBC__
        keepLargeBuffersForReuse();
        const std::size_t mappingsBefore = mallinfo2().hblks;
        void *buffer = std::malloc(4 * 1024 * 1024);
        QVERIFY(buffer);
        // Read while the buffer is still held: freeing a mapped block would unmap it and bring the
        // count down again.
        const std::size_t mappingsAfter = mallinfo2().hblks;
        std::free(buffer);
        QCOMPARE(mappingsAfter, mappingsBefore);
#else
        QSKIP("the allocator's settings are glibc's");
#endif
    }
};

QTEST_GUILESS_MAIN(TestLargeBufferReuse)
#include "test_large_buffer_reuse.moc"
