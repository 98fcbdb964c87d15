// Includes a file once per level of the table (instruction_levels.h), each
// time in a namespace of its own, <prefix><id>, with that level's target
// set for every function in it; the baseline's namespace has the build's
// own target. Before including this file, define POOLING_LEVEL_BODY as the
// file to include (a quoted name) and POOLING_LEVEL_PREFIX as the
// namespaces' prefix; define POOLING_LEVEL_WALK too where the file is the
// walk, whose plain walk then keeps to its row's vector width. Inside, the
// file sees this_level, its level. No include guard: a file may open its
// namespaces more than once. Host-free.

#define POOLING_LEVEL_SLOT 0
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 1
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 2
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 3
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 4
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 5
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 6
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#define POOLING_LEVEL_SLOT 7
#include "level_slot.h"
#undef POOLING_LEVEL_SLOT
#if POOLING_LEVEL_COUNT > 8
#error "level_namespaces.h opens eight levels' namespaces: add slots for more"
#endif
