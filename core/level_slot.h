// One level's namespace of level_namespaces.h: row POOLING_LEVEL_SLOT of
// the table, if there is one. No include guard. Host-free.

#if POOLING_LEVEL_SLOT < POOLING_LEVEL_COUNT
namespace POOLING_CONCAT(POOLING_LEVEL_PREFIX, POOLING_LEVEL_ID(POOLING_LEVEL_SLOT)) {
inline constexpr instruction_level this_level =
    instruction_level::POOLING_LEVEL_ID(POOLING_LEVEL_SLOT);
#if POOLING_LEVEL_SLOT == 0
#include POOLING_LEVEL_BODY
#else
POOLING_BEGIN_LEVEL(POOLING_LEVEL_ID(POOLING_LEVEL_SLOT))
#if defined(POOLING_LEVEL_WALK)
POOLING_PLAIN_WALK_WIDTH(POOLING_LEVEL_ID(POOLING_LEVEL_SLOT))
#endif
#include POOLING_LEVEL_BODY
POOLING_END_LEVEL(POOLING_LEVEL_ID(POOLING_LEVEL_SLOT))
#endif
}  // namespace
#endif
