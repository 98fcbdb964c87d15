function bytes = last_level_cache_bytes()
%last_level_cache_bytes  The size of the first processor's last-level cache, as
%   Linux lists its caches in /sys/devices/system/cpu/cpu0/cache; 0 where they
%   cannot be read (another system, or a folder laid out otherwise).
  bytes = 0;
  top_level = 0;
  root = '/sys/devices/system/cpu/cpu0/cache';
  folders = dir(fullfile(root, 'index*'));
  for k = 1:numel(folders)
    try
      level = str2double(fileread(fullfile(root, folders(k).name, 'level')));
      size_text = strtrim(fileread(fullfile(root, folders(k).name, 'size')));
    catch
      continue;
    end
    % Sizes read as 32768K, 480M and the like.
    parts = regexp(size_text, '^(\d+)\s*([KMG]?)$', 'tokens', 'once');
    if isempty(parts) || isnan(level) || level < top_level
      continue;
    end
    scale = 1;
    if ~isempty(parts{2})
      scale = 1024 ^ strfind('KMG', parts{2});
    end
    cache_bytes = str2double(parts{1}) * scale;
    if level > top_level || cache_bytes > bytes
      top_level = level;
      bytes = cache_bytes;
    end
  end
end
