# Writes the launch-agent template of the background service into the bundle, with the MD5 of
# the service executable it ships, so an installed agent is refreshed exactly when the
# executable changed.
#   cmake -DSERVALO=<executable> -DTEMPLATE=<servalo.plist.in> -DOUTPUT=<servalo.plist> -P ...
file(MD5 "${SERVALO}" SERVALO_MD5)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
