# fish completion for veltis21-lib: its commands, each command's options, and file
# names by their role (texts and folders for build; a library's .quo and .idx for the
# others). The options are those of veltis21-lib COMMAND --help, which a test holds
# this file to.
complete -c veltis21-lib -f
complete -c veltis21-lib -n __fish_use_subcommand -a build -d 'a library from texts of quotations'
complete -c veltis21-lib -n __fish_use_subcommand -a check -d 'whether a library is sound'
complete -c veltis21-lib -n __fish_use_subcommand -a dump -d 'a library as text'
complete -c veltis21-lib -n __fish_use_subcommand -a show -d 'one entry as text'
complete -c veltis21-lib -n __fish_use_subcommand -a find -d 'the entries that hold a text'
complete -c veltis21-lib -n __fish_use_subcommand -a recover -d 'mend what a stopped build left'
complete -c veltis21-lib -n __fish_use_subcommand -l version -d 'the version'
complete -c veltis21-lib -s h -l help -d 'the help'

set -l build '__fish_seen_subcommand_from build'
complete -c veltis21-lib -n $build -F
complete -c veltis21-lib -n $build -s t -l expand-tabs -d 'lay tabs out at 8-column stops'
complete -c veltis21-lib -n $build -s w -l wrap -d 'fold lines wider than the band at spaces'
complete -c veltis21-lib -n $build -s b -l break-words -d 'fold, and break a word at the edge'
complete -c veltis21-lib -n $build -s r -l replace -d 'the closest form, or ?, for a character'
complete -c veltis21-lib -n $build -s f -l fit-headers -d 'number so that every header fits'
complete -c veltis21-lib -n $build -s s -l skip -d 'leave out what cannot be stored'
complete -c veltis21-lib -n $build -s u -l unique -d 'only the first of quotations the same'
complete -c veltis21-lib -n $build -s U -l unique-loosely -d 'the same but for spaces and case'
complete -c veltis21-lib -n $build -s v -l verbose -d 'name every change and every one left out'
complete -c veltis21-lib -n $build -s q -l quiet -d 'say only what refuses the build'
complete -c veltis21-lib -n $build -l charset -x -d 'the set of the texts not in UTF-8' \
    -a '(iconv -l 2>/dev/null | string split -n , | string trim | string replace -r "//\$" "")'
complete -c veltis21-lib -n $build -l max-lines -x -d 'at most N lines'
complete -c veltis21-lib -n $build -l min-lines -x -d 'at least N lines'
complete -c veltis21-lib -n $build -l max-chars -x -d 'at most N characters'
complete -c veltis21-lib -n $build -l min-chars -x -d 'at least N characters'

# A library's files and the folders on the way to them, no other file.
function __veltis21_library_files
    for f in (commandline -ct)*
        if test -d $f
            echo $f/
        else if string match -q -r '\.(quo|idx)$' -- $f
            echo $f
        end
    end
end
set -l library '__fish_seen_subcommand_from check dump show find recover'
complete -c veltis21-lib -n $library -a '(__veltis21_library_files)'
complete -c veltis21-lib -n '__fish_seen_subcommand_from find' -s E -l extended-regexp -d 'TEXT is an extended regular expression'
complete -c veltis21-lib -n '__fish_seen_subcommand_from find' -l text -d 'each entry found as its text'
