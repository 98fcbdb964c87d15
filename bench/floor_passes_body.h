// The floor's passes over memory, compiled once per instruction-set level:
// floor_passes.h includes this file in a namespace of its own for each
// level, with that level's target set for every function in it. No
// include guard, and no includes: everything it uses comes from
// floor_passes.h, outside the namespaces.

// The bits of every element of `streams` parts of data, each of length
// elements and the next starting stride elements on, folded into the
// lowest bit of a word: a reduction the compiler can vectorise, so
// the read runs at memory speed rather than at the latency of a
// floating-point chain. A cache line of lanes of each part at a time, the
// parts side by side in one loop, so that several vector registers fold
// side by side and no single dependency chain sets the pace on data in
// cache.
template <int streams, typename T>
floor_word<T> fold_parts(const T* data, int64_t length, int64_t stride) {
    using Word = floor_word<T>;
    constexpr size_t lanes = 64 / sizeof(Word);
    Word folded[lanes] = {};
    int64_t k = 0;
    for (; k + int64_t{lanes} <= length; k += int64_t{lanes}) {
        for (int s = 0; s < streams; ++s) {
            const T* line = data + s * stride + k;
            for (size_t j = 0; j < lanes; ++j) {
                // One element at a time: a copy of the whole line into an
                // array would go through the stack.
                Word bits;
                std::memcpy(&bits, line + static_cast<int64_t>(j), sizeof bits);
                folded[j] |= bits;
            }
        }
    }
    Word all = 0;
    for (int s = 0; s < streams; ++s) {
        for (int64_t r = k; r < length; ++r) {
            Word bits;
            std::memcpy(&bits, data + s * stride + r, sizeof bits);
            all |= bits;
        }
    }
    for (size_t j = 0; j < lanes; ++j) all |= folded[j];
    return all & 1u;
}

// Every element of `streams` parts of out, each of length elements and the
// next starting stride elements on, set to value: a cache line of each part
// at a time, side by side in one loop.
template <int streams, typename T>
void fill_parts(T* out, int64_t length, int64_t stride, T value) {
    constexpr int64_t lanes = 64 / sizeof(T);
    int64_t k = 0;
    for (; k + lanes <= length; k += lanes) {
        for (int s = 0; s < streams; ++s) {
            for (int64_t j = 0; j < lanes; ++j) out[s * stride + k + j] = value;
        }
    }
    for (int s = 0; s < streams; ++s) {
        for (int64_t r = k; r < length; ++r) out[s * stride + r] = value;
    }
}

// All of x folded, in `streams` equal parts side by side and what is left
// after them; likewise all of out set to value.
template <int streams, typename T>
T fold_bits(const T* x, int64_t count) {
    const int64_t part = count / streams;
    return static_cast<T>(fold_parts<streams>(x, part, part) |
                          fold_parts<1>(x + streams * part, count - streams * part, 0));
}
template <int streams, typename T>
void fill_with(T* out, int64_t count, T value) {
    const int64_t part = count / streams;
    fill_parts<streams>(out, part, part, value);
    fill_parts<1>(out + streams * part, count - streams * part, 0, value);
}

// x read in one pass, then each output written in a pass of its own.
template <int streams, typename T>
void separate_passes(const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
    const T folded = fold_bits<streams>(x, count);
    fill_with<streams>(values, n_pooled, folded);
    fill_with<streams>(idxs, n_pooled, folded);
}

// One pass: x block by block, each block followed by its share of both
// outputs, so the writes interleave with the reads as a kernel's do. A
// block is small enough to stay in the first-level cache. With several
// streams, x and each output are split into that many equal parts, and
// each step takes a block of every part of x side by side, then every
// part's share of each output; what is left of x after the parts is read
// with the last step, what is left of the outputs written after it.
template <int streams, typename T>
void fused_pass(const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
    const int64_t part = count / streams;
    const int64_t out_part = n_pooled / streams;
    // One step at least, which writes the outputs' parts however short x is.
    const int64_t blocks = part == 0 ? 1 : (part + floor_block - 1) / floor_block;
    int64_t out_begin = 0;
    floor_word<T> folded = 0;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t begin = b * floor_block;
        const int64_t end = part - begin < floor_block ? part : begin + floor_block;
        folded = fold_parts<streams>(x + begin, end - begin, part);
        if (b + 1 == blocks) {
            folded |= fold_parts<1>(x + streams * part, count - streams * part, 0);
        }
        // Block b's share of each part of the outputs ends at (b + 1) /
        // blocks of it; the product fits: out_part and blocks are each
        // below 2^31.
        const int64_t out_end = (b + 1) * out_part / blocks;
        fill_parts<streams>(values + out_begin, out_end - out_begin, out_part,
                            static_cast<T>(folded));
        fill_parts<streams>(idxs + out_begin, out_end - out_begin, out_part,
                            static_cast<T>(folded));
        out_begin = out_end;
    }
    const T last = static_cast<T>(folded);
    fill_parts<1>(values + streams * out_part, n_pooled - streams * out_part, 0, last);
    fill_parts<1>(idxs + streams * out_part, n_pooled - streams * out_part, 0, last);
}

// Each element of source read and a changed copy written to target, in one
// pass: the streaming limit. The change (the lowest bit flipped) keeps the
// loop ours, where the compiler would call the C library's memcpy instead.
// With several streams, both are split into that many equal parts, a cache
// line of each at a time side by side, and what is left after them comes
// last.
template <int streams, typename T>
void copy_parts(const T* source, T* target, int64_t length, int64_t stride) {
    using Word = floor_word<T>;
    constexpr int64_t lanes = 64 / sizeof(Word);
    int64_t k = 0;
    const auto copy_one = [&](int64_t at) {
        Word bits;
        std::memcpy(&bits, source + at, sizeof bits);
        bits ^= 1u;
        std::memcpy(target + at, &bits, sizeof bits);
    };
    for (; k + lanes <= length; k += lanes) {
        for (int s = 0; s < streams; ++s) {
            for (int64_t j = 0; j < lanes; ++j) copy_one(s * stride + k + j);
        }
    }
    for (int s = 0; s < streams; ++s) {
        for (int64_t r = k; r < length; ++r) copy_one(s * stride + r);
    }
}
template <int streams, typename T>
void stream_pass(const T* source, T* target, int64_t count) {
    const int64_t part = count / streams;
    copy_parts<streams>(source, target, part, part);
    copy_parts<1>(source + streams * part, target + streams * part, count - streams * part, 0);
}

// The way's pass: for the stream, values is the target of count elements
// and idxs is unused.
template <typename T>
void run_pass(floor_way way, const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
#define POOLING_FLOOR_WAY_PASS(id, name, pass, streams)                                   \
    if (way == floor_way::id) {                                                           \
        if constexpr (floor_pass::pass == floor_pass::separate) {                         \
            return separate_passes<streams>(x, count, values, idxs, n_pooled);            \
        } else if constexpr (floor_pass::pass == floor_pass::fused) {                     \
            return fused_pass<streams>(x, count, values, idxs, n_pooled);                 \
        } else {                                                                          \
            return stream_pass<streams>(x, values, count);                                \
        }                                                                                 \
    }
    POOLING_FLOOR_WAYS(POOLING_FLOOR_WAY_PASS)
#undef POOLING_FLOOR_WAY_PASS
}
