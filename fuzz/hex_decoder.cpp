// The Intel HEX loader on any bytes. Properties checked on every input:
// - nothing is read outside the text (the rest of the text area is poisoned for ASan);
// - nothing is written outside the image (the text and the length beside it stay as they
//   were), and the last address stays at most 8191;
// - a load that fails leaves image and last address exactly as they were, and a load that
//   succeeds shows no box;
// - every refusal is one box with one of the loader's own messages.
// Texts longer than the text area go through the real file path of "Open Hex File".
#include "fuzz/FuzzScene.h"

#include "tests/support/DialogAccess.h"

#include <sanitizer/asan_interface.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const std::set<std::string> kLoaderMessages = {
    "File not intel hex format\n",
    "Check sum error",
    "File too large for the hex buffer (at most 24576 bytes)\n",
    "Data record outside the flash memory (above address 1FFF)\n",
};

fuzzing::Scene* g_scene = nullptr;
DialogAccess* g_dialog = nullptr;
std::string g_largeFile;
// Two different images to start from, so that "unchanged" means something. They are made
// once and copied and compared with the library's block functions: a loop over 8192 bytes
// in this file would be traced by the fuzzer on every input and halve its speed.
using Image = std::array<BYTE, CTarvikDlg::kFlashImageSize>;
std::array<Image, 2> g_startImages;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_scene = new fuzzing::Scene;
    g_dialog = new DialogAccess;
    char pattern[] = "/tmp/tarvik-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    g_largeFile = pattern;
    std::atexit([] { ::unlink(g_largeFile.c_str()); });
    for (std::size_t n = 0; n < g_startImages.size(); ++n)
        for (std::size_t i = 0; i < g_startImages[n].size(); ++i)
            g_startImages[n][i] = static_cast<BYTE>(i * 7 + n * 0x55 + (i >> 8));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DialogAccess& dialog = *g_dialog;
    const Image& imageBefore = g_startImages[size & 1];
    std::memcpy(dialog.m_FlashImage.data(), imageBefore.data(), imageBefore.size());
    dialog.m_nLastAddress = static_cast<DWORD>(size % 8192);
    const DWORD lastBefore = dialog.m_nLastAddress;
    g_scene->Boxes().Clear();

    int decoded = 0;
    if (size <= dialog.m_FileBuffer.size()) {
        std::memcpy(dialog.m_FileBuffer.data(), data, size);
        dialog.m_nFileLength = static_cast<DWORD>(size);
        BYTE* rest = dialog.m_FileBuffer.data() + size;
        const std::size_t restSize = dialog.m_FileBuffer.size() - size;
        ASAN_POISON_MEMORY_REGION(rest, restSize);
        decoded = dialog.DecodeIntelHex();
        ASAN_UNPOISON_MEMORY_REGION(rest, restSize);
        // The text and the members around the image are not written either.
        if (std::memcmp(dialog.m_FileBuffer.data(), data, size) != 0 ||
            dialog.m_nFileLength != size)
            fuzzing::Fail("the decode wrote into the text");
    } else {
        const DWORD lengthBefore = dialog.m_nFileLength;
        std::ofstream(g_largeFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        g_scene->Files().Choose(g_largeFile);
        dialog.OnButtonOpenHexFile();
        decoded = 0;
        if (dialog.m_nFileLength != lengthBefore)
            fuzzing::Fail("a refused file changed the text's length");
    }

    if (dialog.m_nLastAddress > 8191)
        fuzzing::Fail("last address beyond the flash");
    const auto& boxes = g_scene->Boxes().Boxes();
    if (decoded) {
        if (!boxes.empty())
            fuzzing::Fail("a successful load showed a box");
    } else {
        if (std::memcmp(dialog.m_FlashImage.data(), imageBefore.data(), imageBefore.size()) != 0 ||
            dialog.m_nLastAddress != lastBefore)
            fuzzing::Fail("a failed load changed the image");
        if (boxes.size() != 1 || kLoaderMessages.count(boxes[0].text) == 0 || boxes[0].type != 0)
            fuzzing::Fail("a refusal that is not one of the loader's messages");
    }
    return 0;
}
