# Sourced by the reproducibility checks (tests/package/, tests/release/).

# Copies the files git would commit in SOURCE_DIR, tracked and new, as
# they are now, into DEST, as a clone made now under the caller's umask
# would have them: each file's time now, its mode the umask's.
copy_tree() {  # copy_tree SOURCE_DIR DEST
  mkdir -p "$2"
  (cd "$1" &&
   git ls-files -z --cached --others --exclude-standard \
     | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
     | tar --null -T - -cf - | tar -xf - -C "$2" --touch --no-same-permissions)
}
