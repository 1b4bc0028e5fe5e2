// Runs a fuzz target's LLVMFuzzerTestOneInput on every file under the given
// corpus directories, so that CTest replays seeds and past findings without
// libFuzzer. A crash or sanitizer report fails the run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i])) {
                if (!entry.is_regular_file())
                    continue;
                std::ifstream file(entry.path(), std::ios::binary);
                const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
                ++replayed;
            }
        }
    } catch (const std::filesystem::filesystem_error &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::printf("replayed %zu inputs\n", replayed);
    // An empty corpus means a wrong path, not a passing run.
    return replayed > 0 ? 0 : 1;
}
