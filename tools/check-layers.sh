#!/usr/bin/env bash
# Checks the layering of the product folders against the README's layout
# table, whose "may include" column names, for each folder, the folders its
# files may include. Every include of another product folder that the table
# does not allow is printed as file:line and fails the check, as does a folder
# library (its CMakeLists.txt) that links a library of a folder it may not
# include. Finally the folder graph of the includes actually written is sorted
# with tsort, which refuses a cycle.
#
#   tools/check-layers.sh           check; prints the folders bottom to top
#   tools/check-layers.sh --graph   print the include graph ("from to" lines)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Table rows look like: | `store/` | `platform/` | main classes | what lives there |
declare -A allowed=()
while IFS='|' read -r _ folder may _; do
    folder=$(tr -d '` /' <<<"$folder")
    may=$(tr -d '`—' <<<"$may" | tr '/' ' ' | xargs)
    allowed[$folder]=" $may "
done < <(sed -n '/^## Layout/,/^## /p' README.md | grep -E '^\| `[a-z]+/` \|' | grep -vE '^\| `(tools|tests|bench|resources)/`')
if [ ${#allowed[@]} -eq 0 ]; then
    echo "check-layers: no layout table found in README.md" >&2
    exit 2
fi

rule() {
    if [ -z "$(xargs <<<"${allowed[$1]}")" ]; then
        echo "$1/ may include no other folder"
    else
        echo "$1/ may include only $(xargs <<<"${allowed[$1]}")"
    fi
}

graph=$(mktemp)
trap 'rm -f "$graph"' EXIT
bad=0
for folder in "${!allowed[@]}"; do
    [ -d "$folder" ] || { echo "check-layers: README names $folder/, which does not exist" >&2; bad=1; continue; }
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [ -e "$file" ] || continue
        while IFS=: read -r line target; do
            to=${target%%/*}
            [ "$to" = "$folder" ] && continue
            echo "$folder $to" >>"$graph"
            if [[ "${allowed[$folder]}" != *" $to "* ]]; then
                echo "$file:$line: includes \"$target\": $(rule "$folder")" >&2
                bad=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$file" |
            sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
    done
    # The folder's library links only the libraries of folders it may include.
    if [ -f "$folder/CMakeLists.txt" ]; then
        while IFS=: read -r line lib; do
            to=${lib#tarsilo_}
            [ "$to" = "$folder" ] || [ "$to" = resources ] && continue
            if [ -z "${allowed[$to]+set}" ] || [[ "${allowed[$folder]}" != *" $to "* ]]; then
                echo "$folder/CMakeLists.txt:$line: links $lib: $(rule "$folder")" >&2
                bad=1
            fi
        done < <(grep -noE 'tarsilo_[a-z]+' "$folder/CMakeLists.txt" | grep -v ':tarsilo_library$')
    fi
done

if [ "${1:-}" = --graph ]; then
    sort -u "$graph"
    exit $bad
fi
# tsort lists a pair's second word first when the input says "includer
# included"; it fails on a cycle.
if ! order=$(sort -u "$graph" | awk '{ print $2, $1 }' | tsort 2>&1); then
    echo "check-layers: the folder graph has a cycle:" >&2
    echo "$order" >&2
    bad=1
fi
if [ $bad -ne 0 ]; then
    echo "check-layers: FAILED" >&2
    exit 1
fi
echo "check-layers: every include follows the layout table; folders bottom to top:" $order
