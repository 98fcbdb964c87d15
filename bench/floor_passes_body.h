// The floor's passes over memory, compiled once per instruction-set level:
// floor_passes.h includes this file in a namespace of its own for each
// level, with that level's target set for every function in it. No
// include guard, and no includes: everything it uses comes from
// floor_passes.h, outside the namespaces.

// The bits of every element folded into the lowest bit of one element: a
// reduction the compiler can vectorise, so the read runs at memory speed
// rather than at the latency of a floating-point chain. A cache line of
// lanes at a time, so that several vector registers fold side by side
// and no single dependency chain sets the pace on data in cache.
template <typename T>
T fold_bits(const T* data, int64_t count) {
    using Word = floor_word<T>;
    constexpr size_t lanes = 64 / sizeof(Word);
    Word folded[lanes] = {};
    int64_t k = 0;
    for (; k + int64_t{lanes} <= count; k += int64_t{lanes}) {
        for (size_t j = 0; j < lanes; ++j) {
            // One element at a time: a copy of the whole line into an
            // array would go through the stack.
            Word bits;
            std::memcpy(&bits, data + k + static_cast<int64_t>(j), sizeof bits);
            folded[j] |= bits;
        }
    }
    Word all = 0;
    for (; k < count; ++k) {
        Word bits;
        std::memcpy(&bits, data + k, sizeof bits);
        all |= bits;
    }
    for (size_t j = 0; j < lanes; ++j) all |= folded[j];
    return static_cast<T>(all & 1u);
}

template <typename T>
void fill_with(T* out, int64_t count, T value) {
    for (int64_t k = 0; k < count; ++k) out[k] = value;
}

// x read in one pass, then each output written in a pass of its own.
template <typename T>
void separate_passes(const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
    const T folded = fold_bits(x, count);
    fill_with(values, n_pooled, folded);
    fill_with(idxs, n_pooled, folded);
}

// One pass: x block by block, each block followed by its share of both
// outputs, so the writes interleave with the reads as a kernel's do. A
// block is small enough to stay in the first-level cache.
template <typename T>
void fused_pass(const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
    const int64_t blocks = (count + floor_block - 1) / floor_block;
    int64_t out_begin = 0;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t begin = b * floor_block;
        const int64_t end = count - begin < floor_block ? count : begin + floor_block;
        const T folded = fold_bits(x + begin, end - begin);
        // Block b's share of the outputs ends at (b + 1) / blocks of them;
        // the product fits: n_pooled and blocks are each below 2^31.
        const int64_t out_end = (b + 1) * n_pooled / blocks;
        fill_with(values + out_begin, out_end - out_begin, folded);
        fill_with(idxs + out_begin, out_end - out_begin, folded);
        out_begin = out_end;
    }
}

// Each element of source read and a changed copy written to target, in one
// pass: the streaming limit. The change (the lowest bit flipped) keeps the
// loop ours, where the compiler would call the C library's memcpy instead.
template <typename T>
void stream_pass(const T* source, T* target, int64_t count) {
    using Word = floor_word<T>;
    for (int64_t k = 0; k < count; ++k) {
        Word bits;
        std::memcpy(&bits, source + k, sizeof bits);
        bits ^= 1u;
        std::memcpy(target + k, &bits, sizeof bits);
    }
}

// The way's pass: for the stream, values is the target of count elements
// and idxs is unused.
template <typename T>
void run_pass(floor_way way, const T* x, int64_t count, T* values, T* idxs, int64_t n_pooled) {
    switch (way) {
        case floor_way::separate: return separate_passes(x, count, values, idxs, n_pooled);
        case floor_way::fused: return fused_pass(x, count, values, idxs, n_pooled);
        case floor_way::stream: return stream_pass(x, values, count);
    }
}
