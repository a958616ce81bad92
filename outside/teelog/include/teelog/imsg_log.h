/* libteelog: the log of the TEE client-API service. imsg_log_write formats a
 * line printf-style and writes it to the platform log under `tag`, with the
 * priority given by `level`: 6 error, 5 warning, 4 info, 3 debug, 2 verbose,
 * any other level info. Returns what the platform log returns for the line
 * (negative on failure), or -EINVAL when fmt is null. */
#ifndef KV_TEELOG_IMSG_LOG_H
#define KV_TEELOG_IMSG_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

int imsg_log_write(int level, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
