// A recording's GIF as a host file, written with giflib (gif_file.h).
//
// giflib hands its bytes to put_bytes, which gathers them and sends them to
// the temporary file in pieces of OUT_BUFFER_BYTES, through the tests' disk
// faults; the first write that fails marks the file failed, and giflib's
// later calls fail at once. The temporary file is one of ours
// (file_commit.h: FILE.tmp-record-PID, locked while it is written); at the
// end it is flushed to the disk, closed and committed into its place, each
// step with its fault, as the print jobs' files are.
#include "gif_file.h"

#include "fault_seam.h"
#include "file_commit.h"

#include <gif_lib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t OUT_BUFFER_BYTES = 64 * 1024;
constexpr int COLOUR_RESOLUTION_BITS = 8;
constexpr int GCB_BYTES = 4;   // a graphics control extension's data

}  // namespace

struct gif_file {
    std::string path, temp;
    int fd = -1;
    GifFileType* gif = nullptr;
    std::vector<uint8_t> out;     // bytes not yet sent to the file
    std::vector<GifPixelType> line;
    bool failed = false;          // a write failed; errno_failed says why
    int errno_failed = 0;
    bool dropping = false;        // what giflib still writes is thrown away
};

namespace {

// Sends the gathered bytes to the file; false (and the file failed) when
// not all of them got there.
bool send_out(gif_file* g) {
    if (g->failed) return false;
    const size_t allowed = fault_bytes(dos_step::write, g->out.size());
    const int seam_error = errno;
    size_t done = 0;
    while (done < allowed) {
        const ssize_t w = ::write(g->fd, g->out.data() + done, allowed - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w == 0 || errno != EINTR) {
            g->failed = true;
            g->errno_failed = w == 0 ? ENOSPC : errno;   // nothing taken: the disk is full
            return false;
        }
    }
    if (fault_kill_due()) fault_kill();
    if (allowed < g->out.size()) {
        g->failed = true;
        g->errno_failed = seam_error;
        return false;
    }
    g->out.clear();
    return true;
}

// giflib's output: the bytes are gathered; the count taken, 0 once the file
// has failed.
int put_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* g = static_cast<gif_file*>(gif->UserData);
    if (g->dropping) return count;
    if (g->failed || count < 0) return 0;
    g->out.insert(g->out.end(), bytes, bytes + count);
    if (g->out.size() >= OUT_BUFFER_BYTES && !send_out(g)) return 0;
    return count;
}

// Why the GIF failed: the host's reason for a failed write, else giflib's.
std::string reason(const gif_file* g, int gif_error) {
    if (g->failed) return std::strerror(g->errno_failed);
    const char* said = GifErrorString(gif_error);
    return said ? said : "the GIF library failed";
}

// Drops the temporary file and frees `g`.
void free_file(gif_file* g) {
    if (g->fd >= 0) close(g->fd);
    own_drop(g->temp);
    delete g;
}

// The loop extension that browsers read: the frames are shown over and over.
bool put_loop(GifFileType* gif) {
    static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType forever[] = {1, 0, 0};   // sub-block 1: the loop count, 0 for ever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

gif_file* gif_begin(const std::string& path, int width, int height, const uint32_t* palette, int colours,
                    std::string* why) {
    own_tidy_beside(path);   // what a killed recording left there goes first
    auto* g = new gif_file;
    g->path = path;
    g->temp = own_temp_name(path, own_kind::record);
    g->fd = own_create(g->temp, path);
    if (g->fd < 0) {
        *why = std::strerror(errno);
        delete g;
        return nullptr;
    }
    int error = 0;
    g->gif = EGifOpen(g, put_bytes, &error);
    ColorMapObject* map = g->gif ? GifMakeMapObject(colours, nullptr) : nullptr;
    if (map) {
        for (int i = 0; i < colours; ++i)
            map->Colors[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16),
                                          static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
        EGifSetGifVersion(g->gif, true);   // GIF89a: delays and transparency
    }
    const bool ok = map && EGifPutScreenDesc(g->gif, width, height, COLOUR_RESOLUTION_BITS, 0, map) == GIF_OK &&
                    put_loop(g->gif);
    if (map) GifFreeMapObject(map);
    if (!ok) {
        *why = g->gif ? reason(g, g->gif->Error) : reason(g, error);
        gif_drop(g);
        return nullptr;
    }
    return g;
}

bool gif_frame(gif_file* g, int x, int y, int w, int h, const uint8_t* indices, int delay_cs, int transparent,
               std::string* why) {
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay_cs, transparent < 0 ? NO_TRANSPARENT_COLOR : transparent};
    GifByteType extension[GCB_BYTES];
    EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(g->gif, GRAPHICS_EXT_FUNC_CODE, GCB_BYTES, extension) == GIF_OK &&
              EGifPutImageDesc(g->gif, x, y, w, h, false, nullptr) == GIF_OK;
    // giflib masks the pixels of a line in place: each row goes through a copy.
    g->line.resize(static_cast<size_t>(w));
    for (int row = 0; ok && row < h; ++row) {
        std::memcpy(g->line.data(), indices + static_cast<size_t>(row) * w, static_cast<size_t>(w));
        ok = EGifPutLine(g->gif, g->line.data(), w) == GIF_OK;
    }
    if (!ok) *why = reason(g, g->gif->Error);
    return ok;
}

bool gif_end(gif_file* g, std::string* why) {
    int error = 0;
    const bool closed = EGifCloseFile(g->gif, &error) == GIF_OK;   // the trailer; frees giflib's part
    g->gif = nullptr;
    if (!closed || !send_out(g)) {
        *why = reason(g, error);
        free_file(g);
        return false;
    }
    const bool flushed = own_flush_and_close(g->fd);
    g->fd = -1;
    if (!flushed) {
        *why = std::strerror(errno);
        free_file(g);
        return false;
    }
    // The commit takes charge of the temporary file, placed or dropped.
    const bool placed = own_commit({{g->path, g->temp}}, own_kind::record) == commit_result::done;
    if (!placed) *why = std::strerror(errno);
    delete g;
    return placed;
}

void gif_drop(gif_file* g) {
    if (g->gif) {
        g->dropping = true;
        int error = 0;
        EGifCloseFile(g->gif, &error);
    }
    free_file(g);
}
