#pragma once

// Two answers written in plain C, the floors that the commands are measured against: the task list
// with nothing but the raw sqlite3 API and a growing buffer, and a file's bytes as a JSON array.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sqlite3;

// The JSON array of the newest `limit` tasks, in the form the command answers; NULL on failure.
// The caller frees it.
char* reference_task_list_json(struct sqlite3* db, int limit, size_t* length);

// The file's bytes as a JSON array of numbers, read whole and formatted once; NULL on failure.
// The caller frees it.
char* reference_bytes_json(char const* path, size_t* length);

#ifdef __cplusplus
}
#endif
