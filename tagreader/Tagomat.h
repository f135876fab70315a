// The one export of libTagomat.so, bound by name at run time.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One descriptive value of a media file, asked for by its ID3v2.3 frame identifier ("TIT2",
// "TPE1", "TALB", "TRCK", "TYER", "COMM", "TCON", ...). extension is the file's extension in small
// letters with its dot; ".mp3", ".wav" and ".wma" are read. The result is zero-terminated UTF-8,
// never null, empty when there is no value; it belongs to the library and stays valid until the
// next call or until the library is unloaded. Not reentrant.
__attribute__((visibility("default"))) const char *_Tagomat(const char16_t *path, const char *identifier,
                                                            const char *extension);

#ifdef __cplusplus
}
#endif
