# fish completion for quorvel-cli. The commands and options are those of the program's own
# --help; a test compares them, so the two cannot drift apart.
set -l commands info doc-decrypt doc-encrypt file-encrypt file-decrypt file-info doc-open doc-convert doc-map doc-print gen-password age-keygen
complete -c quorvel-cli -f
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'Tell what kind of file FILE is (no password needed)'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-decrypt -d 'Write the text stored in an encrypted document'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-encrypt -d 'Store a text in a new encrypted document'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a file-encrypt -d 'Encrypt any file into a file container (.crpfls)'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a file-decrypt -d 'Restore the file stored in a file container'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a file-info -d 'Print the name, note and date stored in a file container'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-open -d 'Print a document as the editor opens it (text, RTF or JSON)'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-convert -d 'Convert a document between Crp, CrpTxT, Rtf and TxT'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-map -d 'Print the document map (outline) of a document'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a doc-print -d 'Print a document to a PDF file as the editor prints it'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a gen-password -d 'Generate random passwords as the editor’s generator does'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -a age-keygen -d 'Generate an age X25519 identity and print its public key'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'Show this help'
complete -c quorvel-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Print "quorvel-cli" and the version'

# info
complete -c quorvel-cli -n "__fish_seen_subcommand_from info" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from info" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from info" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from info" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from info" -l json -d 'Print JSON (what info always prints)'

# doc-decrypt
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -s o -l output -r -F -d 'Write the text to <out> instead of standard output'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l json -d 'Print the document’s version, type, map flag and styles as JSON'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-decrypt" -l codepage -x -d 'Code page the password is keyed in'

# doc-encrypt
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l format -x -a 'quorvel age' -d 'quorvel (default) or age'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l recipient -x -d 'age: encrypt to this public key (age1...)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l recipients-file -r -F -d 'age: encrypt to the keys in <file>, one a line'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l armor -d 'age: write the ASCII armour instead of binary'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -s o -l output -r -F -d 'The container to write'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l type -x -a 'Crp CrpTxT Rtf TxT' -d 'Document type flag'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l show-map -d 'Build the document map when the document is opened'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l styles -r -F -d 'The three map styles as JSON (as doc-decrypt --json prints them)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l older-structure -x -d 'Write the older structure with version <nn> (10 to 31)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l allow-empty-password -d 'Accept an empty password'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-encrypt" -l codepage -x -d 'Code page the password is keyed in'

# file-encrypt
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l format -x -a 'quorvel age' -d 'quorvel (default) or age'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l recipient -x -d 'age: encrypt to this public key (age1...)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l recipients-file -r -F -d 'age: encrypt to the keys in <file>, one a line'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l armor -d 'age: write the ASCII armour instead of binary'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -s o -l output -r -F -d 'The container to write'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l note -x -d 'A note stored with the file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l note-file -r -F -d 'Store the UTF-8 text of <file> as the note'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l allow-empty-password -d 'Accept an empty password'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-encrypt" -l codepage -x -d 'Code page the password is keyed in'

# file-decrypt
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -s o -l output -r -F -d 'Write the file to <out>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l to-dir -x -a '(__fish_complete_directories)' -d 'Write the file under its stored name into <dir>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-decrypt" -l codepage -x -d 'Code page the password is keyed in'

# file-info
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from file-info" -l codepage -x -d 'Code page the password is keyed in'

# doc-open
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l format -x -a 'text rtf json' -d 'text (default), rtf or json'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-open" -l codepage -x -d 'Code page the password is keyed in'

# doc-convert
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -s o -l output -r -F -d 'The file to write'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l type -x -a 'Crp CrpTxT Rtf TxT' -d 'Crp, CrpTxT, Rtf or TxT'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l allow-empty-password -d 'Accept an empty password'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-convert" -l codepage -x -d 'Code page the password is keyed in'

# doc-map
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l json -d 'Print the map as JSON'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-map" -l codepage -x -d 'Code page the password is keyed in'

# doc-print
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -F
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l identity -r -F -d 'age input (recognised by its header, binary or armoured)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -s o -l output -r -F -d 'The PDF file to write'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l margins -x -d 'Page margins L,T,R,B in hundredths of a millimetre'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l force -d 'Replace an existing output file'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l password-file -r -F -d 'Read the password from the first line of <file>'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l password-fd -x -d 'Read the password from file descriptor <fd> up to a line feed'
complete -c quorvel-cli -n "__fish_seen_subcommand_from doc-print" -l codepage -x -d 'Code page the password is keyed in'

# gen-password
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l length -x -d 'Characters in each password, 4 to 120 (default 12)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l no-upper -d 'Leave out the capitals (A B C ... without J U W)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l no-lower -d 'Leave out the small letters (a b c ... without j u w)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l no-digits -d 'Leave out the digits 0 to 9'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l no-brackets -d 'Leave out the brackets'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l specials -x -d 'Share of special characters in percent of the length, 1 to 100'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l no-specials -d 'No special characters (not with --specials)'
complete -c quorvel-cli -n "__fish_seen_subcommand_from gen-password" -l count -x -d 'How many passwords to print, 1 to 1000000 (default 1)'

# age-keygen
complete -c quorvel-cli -n "__fish_seen_subcommand_from age-keygen" -s h -l help -d 'Displays help on commandline options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from age-keygen" -l help-all -d 'Displays help including Qt specific options'
complete -c quorvel-cli -n "__fish_seen_subcommand_from age-keygen" -s o -l output -r -F -d 'Write the identity to <file>, never replacing one'
