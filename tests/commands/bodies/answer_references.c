/*
 * Builds JSON text by hand from two sources, the rows of the task table and the bytes of a file.
 * The task list appends to a buffer that grows as rows arrive, because its final size is unknown;
 * the byte list is allocated once at its largest possible size. Both hand the caller a malloc'd
 * block together with its length, and the text has no terminating zero.
 */
#include "answer_references.h"

#include <stdio.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

// An all-zero buffer is a valid empty one: the first append allocates it. Bytes from length up to
// capacity are unwritten.
struct buffer {
    char* data;
    size_t length;
    size_t capacity;
};

// Doubles from 4096 until the addition fits: 4000 bytes used and 5000 more lead to 16384. The
// block may move, so pointers into data taken before the call are stale afterwards.
static void reserve(struct buffer* out, size_t more)
{
    if (out->length + more <= out->capacity)
        return;
    size_t capacity = out->capacity ? out->capacity : 4096;
    while (capacity < out->length + more)
        capacity *= 2;
    out->data = realloc(out->data, capacity);
    out->capacity = capacity;
}

static void put(struct buffer* out, char const* text, size_t length)
{
    reserve(out, length);
    memcpy(out->data + out->length, text, length);
    out->length += length;
}

// The size excludes the terminating zero. The text must be a literal or an array, as sizeof on a
// pointer would give the pointer's size.
#define PUT_LITERAL(out, text) put(out, text, sizeof(text) - 1)

static void put_string(struct buffer* out, unsigned char const* text, size_t length)
{
    static char const hex[] = "0123456789abcdef";
    // The worst case is a control byte, which becomes six characters, plus the two quotes.
    // Reserving that up front lets the loop write through p without further checks.
    reserve(out, length * 6 + 2);
    char* p = out->data + out->length;
    *p++ = '"';
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = text[i];
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8. This relies on c being
        // unsigned.
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = (char)c;
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\f': *p++ = 'f'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    *p++ = '"';
    out->length = (size_t)(p - out->data);
}

// SQL NULL becomes a bare null, while empty text becomes a pair of quotes.
static void put_column_text(struct buffer* out, sqlite3_stmt* row, int column)
{
    if (sqlite3_column_type(row, column) == SQLITE_NULL) {
        PUT_LITERAL(out, "null");
        return;
    }
    put_string(out, sqlite3_column_text(row, column), (size_t)sqlite3_column_bytes(row, column));
}

static void put_key(struct buffer* out, char const* key) { put(out, key, strlen(key)); }

static char const* const status_words[]
    = {"queued", "running", "ocr", "mask", "inpaint", "translate", "layout", "completed", "failed", "paused"};

char* reference_task_list_json(struct sqlite3* db, int limit, size_t* length)
{
    static char const sql[]
        = "SELECT id, file_name, source_path, status, progress, stage_message, error_message, source_lang, "
          "target_lang, inpainted_path, project_json_path, work_dir, created_at, updated_at, original_path, "
          "save_mode, output_dir, output_path, is_batch, engine_mode, cloud_task_id, model_key, "
          "cloud_access_token, ignore_product FROM translation_tasks ORDER BY created_at DESC LIMIT ?1";
    // Indexed by column number, so this list and the SELECT must keep the same order. The first
    // key opens the object and the others bring their own comma; the empty entry only holds the
    // place of the skipped column.
    static char const* const keys[] = {"{\"id\":", ",\"fileName\":", ",\"sourcePath\":", ",\"status\":",
        ",\"progress\":", ",\"stageMessage\":", ",\"errorMessage\":", ",\"sourceLang\":", ",\"targetLang\":",
        ",\"inpaintedPath\":", ",\"projectJsonPath\":", ",\"workDir\":", ",\"createdAt\":", ",\"updatedAt\":",
        ",\"originalPath\":", ",\"saveMode\":", ",\"outputDir\":", ",\"outputPath\":", ",\"isBatch\":",
        ",\"engineMode\":", ",\"cloudTaskId\":", ",\"modelKey\":", "", ",\"ignoreProduct\":"};
    sqlite3_stmt* row = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &row, NULL) != SQLITE_OK)
        return NULL;
    sqlite3_bind_int(row, 1, limit);
    struct buffer out = {0};
    PUT_LITERAL(&out, "[");
    int first = 1;
    while (sqlite3_step(row) == SQLITE_ROW) {
        if (!first)
            PUT_LITERAL(&out, ",");
        first = 0;
        for (int column = 0; column < 24; ++column) {
            if (column == 22)
                continue; // the access token is never sent
            put_key(&out, keys[column]);
            if (column == 3) {
                // A stored word outside the list, or NULL, is answered as pending.
                char const* word = "pending";
                char const* stored = (char const*)sqlite3_column_text(row, 3);
                for (size_t i = 0; stored && i < sizeof status_words / sizeof *status_words; ++i) {
                    if (strcmp(stored, status_words[i]) == 0)
                        word = status_words[i];
                }
                put_string(&out, (unsigned char const*)word, strlen(word));
            } else if (column == 4) {
                // Digits are filled from the end backwards. For -42 the last three places receive
                // 2, 4 and the sign, and the output starts three from the end. The do loop makes
                // zero print one digit.
                char digits[24];
                int n = 0;
                long long value = sqlite3_column_int64(row, 4);
                // Negating as unsigned keeps the smallest 64-bit value correct, since it has no
                // positive signed counterpart.
                unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
                do {
                    digits[sizeof digits - 1 - n++] = (char)('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude);
                if (value < 0)
                    digits[sizeof digits - 1 - n++] = '-';
                put(&out, digits + sizeof digits - n, (size_t)n);
            } else if (column == 18) {
                // NULL reads as 0 here and so becomes false, unlike column 23, which keeps NULL
                // apart from false.
                if (sqlite3_column_int64(row, 18))
                    PUT_LITERAL(&out, "true");
                else
                    PUT_LITERAL(&out, "false");
            } else if (column == 19) {
                if (sqlite3_column_type(row, 19) == SQLITE_TEXT)
                    put_column_text(&out, row, 19);
                else
                    PUT_LITERAL(&out, "\"local\"");
            } else if (column == 23) {
                if (sqlite3_column_type(row, 23) == SQLITE_NULL)
                    PUT_LITERAL(&out, "null");
                else if (sqlite3_column_int64(row, 23))
                    PUT_LITERAL(&out, "true");
                else
                    PUT_LITERAL(&out, "false");
            } else {
                put_column_text(&out, row, column);
            }
        }
        PUT_LITERAL(&out, "}");
    }
    PUT_LITERAL(&out, "]");
    sqlite3_finalize(row);
    *length = out.length;
    return out.data;
}

// Reads the whole file, then formats it in one pass. An empty file gives an empty array, and a
// short read gives NULL with the file closed and the bytes freed.
char* reference_bytes_json(char const* path, size_t* length)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* bytes = malloc((size_t)size);
    if (fread(bytes, 1, (size_t)size, file) != (size_t)size) {
        fclose(file);
        free(bytes);
        return NULL;
    }
    fclose(file);
    // Each byte needs at most three digits and a comma, plus two brackets: two bytes of 255 take 9
    // of the 10 characters reserved.
    char* out = malloc((size_t)size * 4 + 2);
    char* p = out;
    *p++ = '[';
    for (long i = 0; i < size; ++i) {
        unsigned value = bytes[i];
        if (i > 0)
            *p++ = ',';
        if (value >= 100)
            *p++ = (char)('0' + value / 100);
        // Tests the whole value rather than the tens digit, so 105 keeps its middle zero.
        if (value >= 10)
            *p++ = (char)('0' + value / 10 % 10);
        *p++ = (char)('0' + value % 10);
    }
    *p++ = ']';
    free(bytes);
    *length = (size_t)(p - out);
    return out;
}
