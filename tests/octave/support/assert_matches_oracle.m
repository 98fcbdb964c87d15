function assert_matches_oracle(command, oracle, inputs, max_prows, max_pcols)
% For each x in the cell INPUTS, calls command(x, [prows pcols]) for every
% window up to max_prows x max_pcols, the pooling shape in the class of x,
% and compares both outputs with oracle's, bit for bit.
  for k = 1:numel (inputs)
    x = inputs{k};
    for prows = 1:max_prows
      for pcols = 1:max_pcols
        pooling_shape = cast ([prows pcols], class (x));
        [v, ix] = command (x, pooling_shape);
        [ev, eix] = oracle (x, pooling_shape);
        what = sprintf ("%s, window %d x %d", class (x), prows, pcols);
        assert_same_bits (v, ev, [what " values"]);
        assert_same_bits (ix, eix, [what " idxs"]);
      endfor
    endfor
  endfor
end
