function write_raw(file, values)
%write_raw  VALUES in column-major order, in their own class, to FILE.
  fid = fopen(file, 'w');
  fwrite(fid, values, class(values));
  fclose(fid);
end
