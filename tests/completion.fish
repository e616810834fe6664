#!/usr/bin/env fish
# The fish completion of veltrane-cli and veltrane, as fish loads it by the command's name from a
# folder on $fish_complete_path: what Tab offers after each command line (complete -C).
# Usage: fish --no-config tests/completion.fish [FOLDER]   (FOLDER holds veltrane-cli.fish and veltrane.fish)

set -l folder (realpath (status dirname)/../dist)
set -q argv[1]; and set folder (realpath $argv[1])
for f in veltrane-cli.fish veltrane.fish
    test -r $folder/$f; or begin
        echo "completion.fish: no $f in $folder" >&2
        exit 1
    end
end
set -g fish_complete_path $folder $fish_complete_path
# fish loads a command's completion only when there is such a command.
function veltrane-cli
end
function veltrane
end

set -l work (mktemp -d)
mkdir $work/photos
cd $work
touch report.pdf report.vlq report.age old.VLQ.txt pw

set -g failed 0
function check -a expected line
    set -l got (complete -C "$line" | string replace -r '\t.*' '' | env LC_ALL=C sort -u | string join ' ')
    if test "$got" != "$expected"
        echo "completion.fish: '$line' offers '$got', not '$expected'" >&2
        set -g failed 1
    end
end

set -l all 'old.VLQ.txt photos/ pw report.age report.pdf report.vlq'
set -l cases \
    'decrypt encrypt recover upgrade' 'veltrane-cli ' \
    encrypt 'veltrane-cli en' \
    'decrypt encrypt recover upgrade' 'veltrane-cli -f ' \
    '--charset --force --help --jobs --max-length --min-length --password-file --quiet --recursive --target-directory --version --wordlist -R -f -h -j -q -r -t' 'veltrane-cli -' \
    --password-file 'veltrane-cli encrypt --pa' \
    $all 'veltrane-cli encrypt ' \
    'photos/ report.age report.vlq' 'veltrane-cli decrypt ' \
    'photos/ report.age report.vlq' 'veltrane-cli --quiet decrypt --password-file pw ' \
    $all 'veltrane-cli decrypt report.vlq ' \
    $all 'veltrane-cli encrypt --password-file ' \
    'report.age report.pdf report.vlq' 'veltrane-cli encrypt -- re' \
    'photos/' 'veltrane-cli encrypt -t ' \
    '--target-directory=photos/' 'veltrane-cli encrypt --target-directory=' \
    'photos/ report.age report.vlq' 'veltrane-cli decrypt -rt photos ' \
    'photos/ report.age report.vlq' 'veltrane-cli decrypt --target-directory photos report.vlq ' \
    'photos/ report.age report.vlq' 'veltrane-cli decrypt -j2 ' \
    $all 'veltrane-cli encrypt -r -t photos report.pdf ' \
    '1 2 3 4 5 6 7 8' 'veltrane-cli encrypt -j ' \
    '--jobs=2' 'veltrane-cli encrypt --jobs=2' \
    recover 'veltrane-cli rec' \
    'photos/ report.vlq' 'veltrane-cli recover ' \
    'photos/ report.vlq' 'veltrane-cli recover --charset abc ' \
    $all 'veltrane-cli recover --wordlist ' \
    '1 2 3 4 5 6' 'veltrane-cli recover --max-length ' \
    $all 'veltrane ' \
    '--decrypt --encrypt --help --upgrade --version -h' 'veltrane -' \
    --decrypt 'veltrane --de' \
    'photos/ report.age report.vlq' 'veltrane --decrypt ' \
    'photos/ report.age report.vlq' 'veltrane --decrypt report.vlq ' \
    $all 'veltrane --decrypt report.vlq --encrypt ' \
    'photos/ report.age report.vlq' 'veltrane --encrypt report.pdf --decrypt ' \
    'photos/ report.age report.vlq' 'veltrane --decrypt -- ' \
    $all 'veltrane -- --decrypt ' \
    --upgrade 'veltrane --up' \
    'photos/ report.vlq' 'veltrane --upgrade ' \
    'photos/ report.vlq' 'veltrane --upgrade report.vlq ' \
    'photos/ report.vlq' 'veltrane --decrypt report.age --upgrade ' \
    'photos/ report.age report.vlq' 'veltrane --upgrade report.vlq --decrypt ' \
    $all 'veltrane --upgrade report.vlq --encrypt ' \
    $all 'veltrane -- --upgrade '
for i in (seq 1 2 (count $cases))
    check $cases[$i] $cases[(math $i + 1)]
end

cd /
rm -rf $work
test $failed -eq 0; and echo "completion.fish: every line offers what it should"
exit $failed
