# Writes the site's service worker (hosts/web/sw.js) with the site's
# version: a hash of the site's files, so that any change to one of them
# is a new worker. cmake -DTEMPLATE=sw.js -DOUTPUT=site/sw.js
# -DFILES="a;b;..." -P site_version.cmake
set(hashes "")
foreach(f IN LISTS FILES)
  file(SHA256 ${f} h)
  string(APPEND hashes "${h}\n")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING ${all} 0 16 SITE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
