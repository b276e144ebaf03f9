/* A free() and realloc() put in front of the C library's (LD_PRELOAD) that
 * look into every block given back for a secret: the first eight characters
 * of a password in UTF-8 or in UTF-16 (little-endian), so that a partial
 * copy of it counts too. A block that still holds them when it is freed, or
 * that realloc moved away from, is a copy nobody overwrote.
 *
 * The password is read from the file TESS_FREE_SCAN_SECRET_FILE names (its
 * first line) when the scan is armed. With TESS_FREE_SCAN_REPORT set, the
 * scan is armed as the process starts and every find appends a line
 * "found <bytes>" to that file, after a first line "armed"; otherwise a
 * program (R through .C) arms it and reads the count itself. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void __libc_free(void* block);
extern void* __libc_realloc(void* block, size_t bytes);

enum { prefix_characters = 8, longest_line = 1024 };

static unsigned char utf8_needle[4 * prefix_characters];
static size_t utf8_length;
static unsigned char utf16_needle[4 * prefix_characters];
static size_t utf16_length;
static atomic_int armed;
static atomic_int found;
static const char* report;

static void put_unit(unsigned unit)
{
    utf16_needle[utf16_length++] = (unsigned char)(unit & 0xFF);
    utf16_needle[utf16_length++] = (unsigned char)(unit >> 8);
}

/* The needles from the line's first characters; no allocation, as free()
 * may be called from anywhere. Returns 0 when there is no password. */
static int load_needles(void)
{
    const char* path = getenv("TESS_FREE_SCAN_SECRET_FILE");
    if (!path) return 0;
    unsigned char line[longest_line];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, line, sizeof line);
    close(fd);
    if (n <= 0) return 0;
    size_t end = 0;
    while (end < (size_t)n && line[end] != '\n') ++end;
    utf8_length = utf16_length = 0;
    for (size_t i = 0, characters = 0; i < end && characters < prefix_characters; ++characters) {
        const unsigned char lead = line[i];
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > end) break;
        unsigned value = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) value = (value << 6) | (line[i + k] & 0x3Fu);
        memcpy(utf8_needle + utf8_length, line + i, length);
        utf8_length += length;
        if (value < 0x10000) {
            put_unit(value);
        } else {
            put_unit(0xD800 + ((value - 0x10000) >> 10));
            put_unit(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return utf8_length > 0;
}

static int holds_secret(void* block)
{
    const size_t bytes = malloc_usable_size(block);
    return memmem(block, bytes, utf8_needle, utf8_length) != NULL ||
           memmem(block, bytes, utf16_needle, utf16_length) != NULL;
}

static void append_to_report(const char* text, int flags)
{
    const int fd = open(report, O_WRONLY | O_CLOEXEC | flags, 0600);
    if (fd < 0) return;
    const ssize_t written = write(fd, text, strlen(text));
    (void)written;
    close(fd);
}

static void note_find(void* block)
{
    atomic_fetch_add(&found, 1);
    if (!report) return;
    char line[64];
    snprintf(line, sizeof line, "found %zu\n", malloc_usable_size(block));
    append_to_report(line, O_APPEND);
}

void free(void* block)
{
    if (block && atomic_load(&armed) && holds_secret(block)) note_find(block);
    __libc_free(block);
}

void* realloc(void* block, size_t bytes)
{
    const int held = block && atomic_load(&armed) && holds_secret(block);
    void* moved = __libc_realloc(block, bytes);
    if (held && moved && moved != block) note_find(block);
    return moved;
}

/* For R's .C: arm, then disarm with the count of finds since. */
void tess_free_scan_arm(void)
{
    if (!load_needles()) return;
    atomic_store(&found, 0);
    atomic_store(&armed, 1);
}

void tess_free_scan_disarm(int* finds)
{
    atomic_store(&armed, 0);
    *finds = atomic_load(&found);
}

__attribute__((constructor)) static void arm_from_start(void)
{
    report = getenv("TESS_FREE_SCAN_REPORT");
    if (!report || !load_needles()) return;
    append_to_report("armed\n", O_CREAT | O_TRUNC);
    atomic_store(&armed, 1);
}
