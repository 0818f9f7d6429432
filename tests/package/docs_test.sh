#!/usr/bin/env bash
# The texts a user reads beside the program: the manual page as man shows it, each command, option
# and exit status a paragraph of its own, the synopsis naming every option; the packages' README texts plain, without menu shortcut marks.
#   tests/package/docs_test.sh [MANUAL_PAGE]   (default docs/vessaryn-convert.1)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/lib.sh"

manual=${1:-$root/docs/vessaryn-convert.1}
page=$(mktemp)
trap 'rm -f "$page"' EXIT
MANWIDTH=80 man -l "$manual" >"$page" 2>/dev/null
[ -s "$page" ] || { echo "FAIL: man cannot show $manual"; exit 1; }

# paragraphs SECTION TAG...: the section as man shows it is one paragraph per tag, its tag first at the
# tag's indent and its text at the text's, then one paragraph at the tag's indent that closes it.
paragraphs() {
  local section=$1
  shift
  local problem
  problem=$(python3 - "$page" "$section" "$@" <<'PYTHON'
import re, sys
section, tags = sys.argv[2], sys.argv[3:]
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
if section not in lines:
    sys.exit(f'no section {section}')
start = lines.index(section) + 1
end = next(i for i in range(start, len(lines)) if re.match(r'\S', lines[i]))
blocks, block = [], []
for line in lines[start:end] + ['']:
    if line.strip():
        block.append(line)
    elif block:
        blocks.append(block)
        block = []
if len(blocks) != len(tags) + 1:
    print(f'{len(blocks)} paragraphs, not {len(tags) + 1}: ' + ' | '.join(b[0].strip()[:24] for b in blocks))
for tag, block in zip(tags, blocks):
    head = re.escape(' ' * 7 + tag)
    if not re.match(head + r'( |$)', block[0]) or any(not re.match(' {14}\\S', line) for line in block[1:]):
        print(f'the paragraph of "{tag}" reads: ' + ' / '.join(block)[:160])
if len(blocks) == len(tags) + 1 and any(not re.match(' {7}\\S', line) for line in blocks[-1]):
    print('the closing paragraph reads: ' + ' / '.join(blocks[-1])[:160])
PYTHON
2>&1)
  [ -z "$problem" ] || fail "the manual page's $section: $problem"
}

paragraphs COMMANDS all pictures sounds view list raw rebuild "help command"
paragraphs OPTIONS "-o, --output dir" "--format bmp|png" "--png-compression fast|default|small" "--background r,g,b" "--palettes first|all" --mipmaps --gallery "--only pattern" --folders \
  --loops "--audio wav|flac|ogg" "--flac-level 0..8" "--ogg-quality -1..10" "--loop-count n" "--fade seconds" "--fade-delay seconds" --play-to-end --loop-parts --playlist \
  --no-manifest --json "--jobs, -j n" "--quiet, -q" --version "--help, -h"
paragraphs "EXIT STATUS" 0 1 2 3 4 5 6 130

# The synopsis names every option the OPTIONS section describes.
missing=$(python3 - "$page" <<'PYTHON'
import re, sys
text = open(sys.argv[1], encoding='utf-8').read()
synopsis = text[text.index('\nSYNOPSIS\n'):text.index('\nDESCRIPTION\n')]
options = text[text.index('\nOPTIONS\n'):text.index('\nDIAGNOSTICS\n')]
named = set(re.findall(r'(?<![\w-])(--?[a-z][a-z-]*)', synopsis))
# a tag such as "--jobs, -j n" is named by either of its names
tags = [tag.split(', ') for tag in re.findall(r'^ {7}(--?[a-z][a-z-]*(?:, --?[a-z][a-z-]*)*)', options, re.M)]
print(' '.join(names[0] for names in tags if not named.intersection(names)))
PYTHON
)
[ -z "$missing" ] || fail "the manual page's synopsis leaves out $missing"

# A menu item's shortcut mark (&Output) is the resource's, not the name a user reads.
marks=$(grep -n '&[[:alpha:]]' "$root"/packaging/*.txt)
[ -z "$marks" ] || fail "shortcut marks in the packages' README texts: $marks"

finish "the manual page and the README texts read as meant"
