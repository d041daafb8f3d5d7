/*
 * Gives out a log line by line from either a plain file, through fgets, or a zstd stream, through
 * two buffers. In the compressed case replay_source_gets takes characters from the output buffer,
 * and refill feeds file data to the decoder whenever that buffer runs empty. The first failure
 * leaves its text in the source, and from then on no more lines are given. The source owns its
 * file and decoder until replay_source_close.
 */
#include "instrument/replay_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if JABWELL_HAVE_ZSTD
#include <zstd.h>
#endif

struct ReplaySource {
    std::FILE* file = nullptr;
    bool compressed = false;
    std::string error;
#if JABWELL_HAVE_ZSTD
    ZSTD_DStream* stream = nullptr;
    std::vector<char> in, out;
    // Points into in, which must keep its size and place while input is unread.
    ZSTD_inBuffer in_buf{};
    size_t out_pos = 0, out_len = 0;
    size_t last_hint = 0;   // 0 after a frame ended completely
    bool input_ended = false;
#endif
};

bool replay_source_zstd_available() { return JABWELL_HAVE_ZSTD != 0; }

ReplaySource* replay_source_open(const char* path, bool compressed, std::string* why) {
#if !JABWELL_HAVE_ZSTD
    if (compressed) {
        *why = "this build cannot read compressed logs";
        return nullptr;
    }
#endif
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = std::strerror(errno);
        return nullptr;
    }
    auto* s = new ReplaySource;
    s->file = f;
    s->compressed = compressed;
#if JABWELL_HAVE_ZSTD
    if (compressed) {
        s->stream = ZSTD_createDStream();
        if (!s->stream || ZSTD_isError(ZSTD_initDStream(s->stream))) {
            *why = "no memory for the decompressor";
            // Closing copes with a stream that was never created, and also frees the file opened
            // above.
            replay_source_close(s);
            return nullptr;
        }
        s->in.resize(ZSTD_DStreamInSize());
        s->out.resize(ZSTD_DStreamOutSize());
    }
#endif
    return s;
}

namespace {

#if JABWELL_HAVE_ZSTD
// Refills the output buffer; false at the end of the data or on an error.
bool refill(ReplaySource* s) {
    s->out_pos = s->out_len = 0;
    // The decoder may take input without giving output yet, for instance a frame header, so one
    // pass is not always enough.
    while (s->out_len == 0) {
        if (s->in_buf.pos == s->in_buf.size) {
            if (s->input_ended) {
                // A hint other than 0 means that the decoder still expected data, so the file was
                // cut short.
                if (s->last_hint != 0) s->error = "the compressed log ends inside a frame";
                return false;
            }
            size_t got = std::fread(s->in.data(), 1, s->in.size(), s->file);
            if (got == 0) {
                if (std::ferror(s->file)) {
                    s->error = "the compressed log cannot be read";
                    return false;
                }
                s->input_ended = true;
                continue;
            }
            s->in_buf = {s->in.data(), got, 0};
        }
        ZSTD_outBuffer out{s->out.data(), s->out.size(), 0};
        size_t hint = ZSTD_decompressStream(s->stream, &out, &s->in_buf);
        if (ZSTD_isError(hint)) {
            s->error = std::string("the compressed log is damaged: ") + ZSTD_getErrorName(hint);
            return false;
        }
        s->last_hint = hint;
        s->out_len = out.pos;
    }
    return true;
}

int next_char(ReplaySource* s) {
    if (s->out_pos == s->out_len && !refill(s)) return EOF;
    // The cast keeps a byte of 0xFF apart from EOF, which is negative.
    return static_cast<unsigned char>(s->out[s->out_pos++]);
}
#endif

}  // namespace

bool replay_source_gets(ReplaySource* s, char* buffer, int size) {
    if (!s->error.empty()) return false;
    if (!s->compressed) {
        if (std::fgets(buffer, size, s->file)) return true;
        if (std::ferror(s->file)) s->error = "the log cannot be read";
        return false;
    }
#if JABWELL_HAVE_ZSTD
    int n = 0;
    while (n < size - 1) {
        int c = next_char(s);
        if (c == EOF) break;
        buffer[n++] = char(c);
        if (c == '\n') break;
    }
    buffer[n] = 0;
    // An error in the middle of a line discards the part already read, whereas a last line without
    // a line end is still given out.
    if (!s->error.empty()) return false;
    return n > 0;
#else
    return false;
#endif
}

// The reference is good only until the source is closed.
const std::string& replay_source_error(const ReplaySource* s) { return s->error; }

void replay_source_close(ReplaySource* s) {
    if (!s) return;
#if JABWELL_HAVE_ZSTD
    if (s->stream) ZSTD_freeDStream(s->stream);
#endif
    if (s->file) std::fclose(s->file);
    delete s;
}
