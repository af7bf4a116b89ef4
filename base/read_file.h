// read_file.h -- reading an opened file whole, with a cap on its size. Used by the
// settings file and the button-script loader, which open and judge the file themselves.
#pragma once
#include <cstddef>
#include <string>

// Appends what fd holds to `text` until its end, or until `text` is longer than `limit`
// (so a caller tells "too large" by text.size() > limit). Read errors other than EINTR
// stop it: false, with their errno in `error`. Does not close fd.
bool ReadUpTo(int fd, size_t limit, std::string& text, int& error);
