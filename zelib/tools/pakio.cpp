/*
 * Measures an open stream by seeking to its end and back again.
 */
#include "tools/pakio.h"

long PAK_FileLength(FILE* fp) {
    const long here = std::ftell(fp);
    if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    return length;
}
