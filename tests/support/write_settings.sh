#!/usr/bin/env bash
# write_settings.sh FILE [LINE...]
# Writes a settings file of the program for the test server of the ENSAYOS_TEST_DB_*
# settings, readable by its owner only: the server's account, the AccessCodeHash line
# read from standard input, then the further LINEs.
set -euo pipefail
file=$1
shift
: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"
hash_line=$(tr -d '\r')
[[ $hash_line == AccessCodeHash=* ]] || { echo "write_settings.sh: no AccessCodeHash line on stdin" >&2; exit 1; }
(
    umask 077
    {
        echo "ServerAddress=$ENSAYOS_TEST_DB_HOST"
        echo "ServerPort=$ENSAYOS_TEST_DB_PORT"
        echo "ServerUser=$ENSAYOS_TEST_DB_USER"
        echo "ServerPassword=$ENSAYOS_TEST_DB_PASSWORD"
        echo "$hash_line"
        for line in "$@"; do echo "$line"; done
    } >"$file"
)
