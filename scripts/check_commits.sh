#!/usr/bin/env bash
# Checks the messages of the commits made since the project took up its commit form:
# a subject `<area>: <what changed>` of at most 72 characters, a blank line, then a body
# that says why and what a player or caller now sees. Older commits are left as they are.
# Usage: scripts/check_commits.sh [REVISION]   (default HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
# The last commit written before the form was adopted.
first_base=2b022419c8f30055bce62e73f4e963b9b9033522
head="${1:-HEAD}"

if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "check_commits: not a git checkout, nothing to check"
  exit 0
fi
if git cat-file -e "$first_base^{commit}" 2> /dev/null; then
  range="$first_base..$head"
else
  # A shallow clone that does not reach back that far: check what it has.
  range="$head"
fi

failed=0
while read -r commit; do
  [ -n "$commit" ] || continue
  message=$(git log -1 --format=%B "$commit")
  subject=$(printf '%s\n' "$message" | sed -n 1p)
  second=$(printf '%s\n' "$message" | sed -n 2p)
  body=$(printf '%s\n' "$message" | sed -n '3,$p' | tr -d '[:space:]')
  problems=()
  [ "${#subject}" -le 72 ] || problems+=("the subject has ${#subject} characters (at most 72)")
  [[ "$subject" =~ ^[A-Za-z0-9][A-Za-z0-9_./,+-]*:\ [^[:space:]] ]] ||
    problems+=("the subject is not '<area>: <what changed>'")
  [ -z "$second" ] || problems+=("the subject is not followed by a blank line")
  [ -n "$body" ] || problems+=("there is no body saying why")
  if [ ${#problems[@]} -gt 0 ]; then
    failed=$((failed + 1))
    echo "check_commits: $(git log -1 --format=%h "$commit") \"$subject\""
    printf '  %s\n' "${problems[@]}"
  fi
done < <(git rev-list --no-merges "$range")

if [ "$failed" -gt 0 ]; then
  echo "check_commits: $failed commit message(s) do not follow the project's form" >&2
  exit 1
fi
echo "check_commits: every new commit message follows the form"
