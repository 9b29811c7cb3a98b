#!/usr/bin/env bash
# Extracts the texts the code translates and brings the German and French catalogs in step with them.
#
#   scripts/update-catalogs.sh                  writes po/<domain>/<domain>.pot and merges it into
#                                               po/<domain>/de.po and fr.po (new entries stay untranslated)
#   scripts/update-catalogs.sh --extract DIR    only writes DIR/<domain>.pot for every domain with texts
#
# The domain of a text is the first argument of its call: Translate(kDomainUnits, "...") belongs to
# "units" (the kDomain* names are read from src/core/Translate.h), Translate("dialogs", "...") to
# "dialogs", Translate("...") to the default domain. Headers named *Texts.h are tables of texts of the
# default domain, used through constants: every string in them is a message.
#
# "units" is only extracted, never merged: its result-code texts come from a table of plain strings
# that xgettext cannot see, and a merge would turn them into obsolete entries. Keep po/units by hand.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
langs=(de fr)
handKept=units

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
rewrite='s/\bTranslate\(\s*"([\w.-]+)"\s*,/QvTr_$1(/g;'
for name in "${!domainOf[@]}"; do
    rewrite+="s/\\bTranslate\\(\\s*(?:qv::)?$name\\s*,/QvTr_${domainOf[$name]}(/g;"
done
cd "$root"
mapfile -t sources < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
for f in "${sources[@]}"; do
    mkdir -p "$work/tree/$(dirname "$f")"
    perl -0pe "$rewrite" "$f" > "$work/tree/$f"
done
mapfile -t tables < <(printf '%s\n' "${sources[@]}" | grep -E 'Texts\.h$' || true)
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
    if [[ $domain == "$defaultDomain" && ${#tables[@]} -gt 0 ]]; then
        (cd "$work/tree" && quiet xgettext "${xgettextCommon[@]}" --extract-all -o "$work/tables.pot" "${tables[@]}")
        [[ -f $work/tables.pot ]] && parts+=("$work/tables.pot")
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
    [[ -f $pot && $domain != "$handKept" ]] || continue
    dir=po/$domain
    mkdir -p "$dir"
    sameTemplate "$pot" "$dir/$domain.pot" || cp "$pot" "$dir/$domain.pot"
    for lang in "${langs[@]}"; do
        po=$dir/$lang.po
        if [[ -f $po ]]; then
            quiet msgmerge --quiet --update --backup=none --previous "$po" "$dir/$domain.pot"
        else
            msginit --no-translator --locale="$lang.UTF-8" -i "$dir/$domain.pot" -o "$po"
        fi
        msgfmt --check --statistics -o /dev/null "$po" 2>&1 | grep -vF "should not contain the '" | sed "s|^|$po: |"
    done
done
