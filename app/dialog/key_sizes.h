#pragma once
// The four key sizes offered by the radio group, in index order.

#include "app/dialog/control_ids.h"

struct KeySize {
    int radioId;
    int bits;
    const char* text;  // the size as written on line 1 of a key file
};

inline constexpr KeySize KeySizeRadios[] = {
    {IdKeySize512, 512, "512"},
    {IdKeySize1024, 1024, "1024"},
    {IdKeySize1536, 1536, "1536"},
    {IdKeySize2048, 2048, "2048"},
};
