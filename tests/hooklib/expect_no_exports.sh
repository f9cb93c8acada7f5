#!/bin/sh
# expect_no_exports.sh OBJDUMP DLL: the DLL's export table is absent or has no entries at all.
out=$("$1" -p "$2") || exit 1
printf '%s\n' "$out" | grep -q 'The Export Tables' || exit 0
printf '%s\n' "$out" | grep -qE 'Export Address Table[[:space:]]+0+$' &&
  printf '%s\n' "$out" | grep -qE 'Name Pointer/Ordinal\] Table[[:space:]]+0+$'
