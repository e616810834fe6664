#!/usr/bin/env zsh
# The zsh completion of veltrane-cli and veltrane, as compinit loads it from a folder on $fpath:
# what Tab offers after each command line, read from an interactive zsh in a pseudo-terminal.
# Usage: zsh -f tests/completion.zsh [FOLDER]   (FOLDER holds _veltrane-cli and _veltrane)
emulate -L zsh
setopt err_return no_unset pipe_fail

folder=${1:-${0:A:h}/../dist}
folder=${folder:A}
for f in _veltrane-cli _veltrane; do
  [[ -r $folder/$f ]] || { print -u2 "completion.zsh: no $f in $folder"; exit 1 }
done

work=$(mktemp -d)
trap 'zpty -d tab 2>/dev/null; rm -rf $work' EXIT
out=$work/offers
mkdir $work/files $work/files/photos
cd $work/files
touch report.pdf report.vlq report.age old.VLQ.txt pw

# Each completion writes the words it offers (those that match what is typed) to $out, then a
# line "--end--" when it is over. No rc files: only our folder and the shell's own functions.
zmodload zsh/zpty
zpty tab zsh -f -i
zpty -w tab "PS1= PS2= RPS1=; fpath=(${(q)folder} \$fpath); autoload -Uz compinit && compinit -u -D"
zpty -w tab "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi
  local -a offered; builtin compadd -O offered \"\$@\"; print -rl -- \$offered >> ${(q)out}; builtin compadd \"\$@\"; }"
zpty -w tab "_test_ended() { print -r -- --end-- >> ${(q)out} }
  _test_complete() { comppostfuncs=(_test_ended); _main_complete }
  zle -C test-complete complete-word _test_complete; bindkey '^I' test-complete"

# The sorted words offered for a line typed up to Tab.
offers() {
  : > $out
  zpty -w -n tab "$1"$'\t'
  local i chunk
  for i in {1..400}; do
    while zpty -rt tab chunk 2>/dev/null; do :; done
    grep -q -- '^--end--$' $out && break
    sleep 0.05
  done
  # Back to an empty line for the next one.
  zpty -w -n tab $'\C-e\C-u'
  grep -q -- '^--end--$' $out || { print -r -- "(no answer)"; return }
  grep -v -e '^--end--$' -e '^$' $out | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//'
}

failed=0
check() {
  local expected=$1 line=$2 got
  got=$(offers $line)
  if [[ $got != $expected ]]; then
    print -u2 -r -- "completion.zsh: '$line' offers '$got', not '$expected'"
    failed=1
  fi
}

all='old.VLQ.txt photos pw report.age report.pdf report.vlq'
cases=(
  'decrypt encrypt recover upgrade'             'veltrane-cli '
  'encrypt'                             'veltrane-cli en'
  'decrypt encrypt recover upgrade'             'veltrane-cli -f '
  '--age --armor --charset --force --help --identity --jobs --max-length --min-length --new-password-file --password-file --quiet --recipient --recipients-file --recursive --remove-original --target-directory --version --wordlist --work-factor -R -a -f -h -i -j -q -r -t'
                                        'veltrane-cli -'
  '--password-file'                     'veltrane-cli encrypt --pa'
  $all                                  'veltrane-cli encrypt '
  'photos report.age report.vlq'        'veltrane-cli decrypt '
  'photos report.age report.vlq'        'veltrane-cli --quiet decrypt --password-file pw '
  $all                                  'veltrane-cli decrypt report.vlq '
  $all                                  'veltrane-cli encrypt --password-file '
  'report.age report.pdf report.vlq'    'veltrane-cli encrypt --password-file=re'
  'photos'                              'veltrane-cli encrypt -t '
  'photos'                              'veltrane-cli encrypt --target-directory='
  'photos report.age report.vlq'        'veltrane-cli decrypt -rt photos '
  'photos report.age report.vlq'        'veltrane-cli decrypt --target-directory photos report.vlq '
  $all                                  'veltrane-cli encrypt -r -t photos report.pdf '
  '1 2 3 4 5 6 7 8'                     'veltrane-cli encrypt -j '
  '2'                                   'veltrane-cli encrypt --jobs=2'
  'recover'                             'veltrane-cli rec'
  'photos report.vlq'                   'veltrane-cli recover '
  'photos report.vlq'                   'veltrane-cli recover --max-length=3 '
  $all                                  'veltrane-cli recover --wordlist '
  '1 2 3 4 5 6'                         'veltrane-cli recover --max-length '
  $all                                  'veltrane '
  '--decrypt --encrypt --help --upgrade --version -h' 'veltrane -'
  '--decrypt'                           'veltrane --de'
  'photos report.age report.vlq'        'veltrane --decrypt '
  'photos report.age report.vlq'        'veltrane --decrypt report.vlq '
  $all                                  'veltrane --decrypt report.vlq --encrypt '
  'photos report.age report.vlq'        'veltrane --encrypt report.pdf --decrypt '
  'photos report.age report.vlq'        'veltrane --decrypt -- '
  $all                                  'veltrane -- --decrypt '
  '--upgrade'                           'veltrane --up'
  'photos report.vlq'                   'veltrane --upgrade '
  'photos report.vlq'                   'veltrane --upgrade report.vlq '
  'photos report.vlq'                   'veltrane --decrypt report.age --upgrade '
  'photos report.age report.vlq'        'veltrane --upgrade report.vlq --decrypt '
  $all                                  'veltrane --upgrade report.vlq --encrypt '
  $all                                  'veltrane -- --upgrade '
)
for expected line in $cases; do
  check $expected $line
done
(( failed )) || print "completion.zsh: every line offers what it should"
exit $failed
