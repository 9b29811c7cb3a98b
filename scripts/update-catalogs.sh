#!/usr/bin/env bash
# Extracts the texts the code translates and brings the German and French catalogs in step with them.
#
#   scripts/update-catalogs.sh                  writes po/<domain>/<domain>.pot and merges it into
#                                               po/<domain>/de.po and fr.po (new entries stay untranslated)
#   scripts/update-catalogs.sh --extract DIR    only writes DIR/<domain>.pot for every domain with texts
#
# The domain of a text is the first argument of its call: Translate(kDomainUnits, "...") belongs to
# "units" (the kDomain* names are read from src/core/Translate.h), Translate("dialogs", "...") to
# "dialogs", Translate("...") to the default domain; MarkText(kDomainUnits, "...") marks a text that
# is translated later, from a table. Headers named *Texts.h are tables of texts used through
# constants: every string in them is a message, of the domain the header names in a line
# "kTextDomain = kDomainX", else of the default domain.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
langs=(de fr)

extractDir=
if [[ ${1:-} == --extract ]]; then
    extractDir=${2:?usage: update-catalogs.sh [--extract DIR]}
    mkdir -p "$extractDir"
elif [[ $# -gt 0 ]]; then
    echo "usage: update-catalogs.sh [--extract DIR]" >&2
    exit 2
fi

for tool in xgettext msgcat msgmerge msginit msgfmt perl; do
    command -v "$tool" >/dev/null || { echo "update-catalogs.sh: $tool is missing (package gettext)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# kDomainUnits=units ... from the declarations in Translate.h.
declare -A domainOf
while read -r name value; do
    domainOf[$name]=$value
done < <(perl -ne 'print "$1 $2\n" if /constexpr\s+const\s+char\s*\*\s*(kDomain\w+)\s*=\s*"([\w.-]+)"/' \
             "$root/src/core/Translate.h")
defaultDomain=${domainOf[kDomainDefault]:?kDomainDefault not found in src/core/Translate.h}

# A copy of the sources in which every call names its domain in the function name: QvTr_<domain>(msgid).
# shellcheck disable=SC2016 # $1 is perl's
rewrite='s/\b(?:Translate|MarkText)\(\s*"([\w.-]+)"\s*,/QvTr_$1(/g;'
for name in "${!domainOf[@]}"; do
    rewrite+="s/\\b(?:Translate|MarkText)\\(\\s*(?:qv::)?$name\\s*,/QvTr_${domainOf[$name]}(/g;"
done
cd "$root"
mapfile -t sources < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
# One perl for all files: a process per file costs more than the rewriting.
printf '%s\0' "${sources[@]}" | REWRITE_OUT="$work/tree" perl -0 -MFile::Path=make_path -MFile::Basename=dirname -e '
    my $out = $ENV{REWRITE_OUT};
    while (my $f = <STDIN>) {
        chomp $f;
        open(my $in, "<", $f) or die "$f: $!";
        local $/;
        $_ = <$in>;
        close $in;
        '"$rewrite"'
        make_path("$out/" . dirname($f));
        open(my $o, ">", "$out/$f") or die "$out/$f: $!";
        print $o $_;
        close $o;
    }' 
mapfile -t tables < <(printf '%s\n' "${sources[@]}" | grep -E 'Texts\.h$' || true)
# The domain of each table: its "kTextDomain = kDomainX", else the default domain.
declare -A tableDomain
for t in "${tables[@]}"; do
    name=$(perl -ne 'if (/\bkTextDomain\s*=\s*(?:qv::)?(kDomain\w+)/) { print $1; exit }' "$t")
    if [[ -z $name ]]; then
        tableDomain[$t]=$defaultDomain
    elif [[ -n ${domainOf[$name]:-} ]]; then
        tableDomain[$t]=${domainOf[$name]}
    else
        echo "update-catalogs.sh: $t: unknown text domain $name" >&2
        exit 1
    fi
done
mapfile -t domains < <({ printf '%s\n' "${domainOf[@]}" "$defaultDomain"
                         grep -ohE 'QvTr_[A-Za-z0-9_.-]+\(' -r "$work/tree" | sed 's/^QvTr_//; s/($//'; } | LC_ALL=C sort -u)

xgettextCommon=(--language=C++ --from-code=UTF-8 --add-location=file --sort-by-file
                --package-name=QvRestore --msgid-bugs-address="QvRestore developers"
                --copyright-holder="QvRestore developers")

# The password prompts keep the "\r\n" line breaks of the message boxes on purpose.
quiet() { "$@" 2> >(grep -vF "should not contain the '" >&2); }

# Writes $work/pot/<domain>.pot; no file when the domain has no texts.
extract() {
    local domain=$1 keywords=(-k "-kQvTr_$1:1") parts=()
    [[ $domain == "$defaultDomain" ]] && keywords+=("-kTranslate:1,1t")
    (cd "$work/tree" && quiet xgettext "${xgettextCommon[@]}" "${keywords[@]}" -o "$work/calls-$domain.pot" "${sources[@]}")
    [[ -f $work/calls-$domain.pot ]] && parts+=("$work/calls-$domain.pot")
    local mine=() t
    for t in "${tables[@]}"; do
        [[ ${tableDomain[$t]} == "$domain" ]] && mine+=("$t")
    done
    if [[ ${#mine[@]} -gt 0 ]]; then
        (cd "$work/tree" && quiet xgettext "${xgettextCommon[@]}" --extract-all -o "$work/tables-$domain.pot" "${mine[@]}")
        [[ -f $work/tables-$domain.pot ]] && parts+=("$work/tables-$domain.pot")
    fi
    [[ ${#parts[@]} -eq 0 ]] && return 0
    mkdir -p "$work/pot"
    quiet msgcat --use-first --sort-by-file -o "$work/pot/$domain.pot" "${parts[@]}"
    # Catalogs are UTF-8; msginit copies the template's charset into a new catalog.
    sed -i 's/charset=CHARSET/charset=UTF-8/' "$work/pot/$domain.pot"
}

for domain in "${domains[@]}"; do
    extract "$domain"
done

if [[ -n $extractDir ]]; then
    [[ -d $work/pot ]] && cp "$work"/pot/*.pot "$extractDir"/
    exit 0
fi

# Only the creation date changed: keep the template as it is.
sameTemplate() {
    [[ -f $2 ]] && diff -q <(grep -v '^"POT-Creation-Date:' "$1") <(grep -v '^"POT-Creation-Date:' "$2") >/dev/null
}

for domain in "${domains[@]}"; do
    pot=$work/pot/$domain.pot
    [[ -f $pot ]] || continue
    dir=po/$domain
    mkdir -p "$dir"
    sameTemplate "$pot" "$dir/$domain.pot" || cp "$pot" "$dir/$domain.pot"
    for lang in "${langs[@]}"; do
        po=$dir/$lang.po
        if [[ -f $po ]]; then
            quiet msgmerge --quiet --update --backup=none --previous "$po" "$dir/$domain.pot"
        else
            quiet msginit --no-translator --locale="$lang.UTF-8" -i "$dir/$domain.pot" -o "$po"
        fi
        msgfmt --check --statistics -o /dev/null "$po" 2>&1 | grep -vF "should not contain the '" | sed "s|^|$po: |"
    done
done
