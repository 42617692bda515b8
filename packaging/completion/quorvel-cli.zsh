#compdef quorvel-cli
# zsh completion for quorvel-cli. The commands and options are those of the program's own --help;
# a test compares them, so the two cannot drift apart.

_quorvel-cli() {
    local -a commands opts
    commands=(
        'info:Tell what kind of file FILE is (no password needed)'
        'doc-decrypt:Write the text stored in an encrypted document'
        'doc-encrypt:Store a text in a new encrypted document'
        'file-encrypt:Encrypt any file into a file container (.crpfls)'
        'file-decrypt:Restore the file stored in a file container'
        'file-info:Print the name, note and date stored in a file container'
        'doc-open:Print a document as the editor opens it (text, RTF or JSON)'
        'doc-convert:Convert a document between Crp, CrpTxT, Rtf and TxT'
        'doc-map:Print the document map (outline) of a document'
        'doc-print:Print a document to a PDF file as the editor prints it'
        'gen-password:Generate random passwords as the editor’s generator does'
        'age-keygen:Generate an age X25519 identity and print its public key'
    )
    if (( CURRENT == 2 )); then
        if [[ $words[2] == -* ]]; then
            _arguments '(-h --help)'{-h,--help}'[Show this help]' '(-V --version)'{-V,--version}'[Print "quorvel-cli" and the version]'
        else
            _describe -t commands 'quorvel-cli command' commands
        fi
        return
    fi
    case $words[2] in
        (info)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '--json[Print JSON (what info always prints)]'
            )
            ;;
        (doc-decrypt)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '(-o --output)'{-o,--output}'[Write the text to <out> instead of standard output]:out:_files'
                '--json[Print the document’s version, type, map flag and styles as JSON]'
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (doc-encrypt)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '--format=[quorvel (default) or age]:kind:(quorvel age)'
                '*--recipient=[age: encrypt to this public key (age1...)]:age1...: '
                '--recipients-file=[age: encrypt to the keys in <file>, one a line]:file:_files'
                '--armor[age: write the ASCII armour instead of binary]'
                '(-o --output)'{-o,--output}'[The container to write]:out:_files'
                '--type=[Document type flag]:type:(Crp CrpTxT Rtf TxT)'
                '--show-map[Build the document map when the document is opened]'
                '--styles=[The three map styles as JSON (as doc-decrypt --json prints them)]:file:_files'
                '--older-structure=[Write the older structure with version <nn> (10 to 31)]:nn: '
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--allow-empty-password[Accept an empty password]'
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (file-encrypt)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '--format=[quorvel (default) or age]:kind:(quorvel age)'
                '*--recipient=[age: encrypt to this public key (age1...)]:age1...: '
                '--recipients-file=[age: encrypt to the keys in <file>, one a line]:file:_files'
                '--armor[age: write the ASCII armour instead of binary]'
                '(-o --output)'{-o,--output}'[The container to write]:container:_files'
                '--note=[A note stored with the file]:text: '
                '--note-file=[Store the UTF-8 text of <file> as the note]:file:_files'
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--allow-empty-password[Accept an empty password]'
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (file-decrypt)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '(-o --output)'{-o,--output}'[Write the file to <out>]:out:_files'
                '--to-dir=[Write the file under its stored name into <dir>]:dir:_files -/'
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (file-info)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (doc-open)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '--format=[text (default), rtf or json]:format:(text rtf json)'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (doc-convert)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '(-o --output)'{-o,--output}'[The file to write]:out:_files'
                '--type=[Crp, CrpTxT, Rtf or TxT]:type:(Crp CrpTxT Rtf TxT)'
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--allow-empty-password[Accept an empty password]'
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (doc-map)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '--json[Print the map as JSON]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (doc-print)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '*--identity=[age input (recognised by its header, binary or armoured)]:file:_files'
                '(-o --output)'{-o,--output}'[The PDF file to write]:out:_files'
                '--margins=[Page margins L,T,R,B in hundredths of a millimetre]:L,T,R,B: '
                '--force[Replace an existing output file]'
                '--password-file=[Read the password from the first line of <file>]:file:_files'
                '--password-fd=[Read the password from file descriptor <fd> up to a line feed]:fd: '
                '--codepage=[Code page the password is keyed in]:n: '
            )
            ;;
        (gen-password)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '--length=[Characters in each password, 4 to 120 (default 12)]:n: '
                '--no-upper[Leave out the capitals (A B C ... without J U W)]'
                '--no-lower[Leave out the small letters (a b c ... without j u w)]'
                '--no-digits[Leave out the digits 0 to 9]'
                '--no-brackets[Leave out the brackets]'
                '--specials=[Share of special characters in percent of the length, 1 to 100]:percent: '
                '--no-specials[No special characters (not with --specials)]'
                '--count=[How many passwords to print, 1 to 1000000 (default 1)]:k: '
            )
            ;;
        (age-keygen)
            opts=(
                '(-h --help)'{-h,--help}'[Displays help on commandline options]'
                '--help-all[Displays help including Qt specific options]'
                '(-o --output)'{-o,--output}'[Write the identity to <file>, never replacing one]:file:_files'
            )
            ;;
        (*)
            return 1
            ;;
    esac
    shift words
    (( CURRENT-- ))
    if [[ $words[1] == (gen-password|age-keygen) ]]; then
        _arguments -s $opts
    else
        _arguments -s $opts '*:file:_files'
    fi
}

_quorvel-cli "$@"
