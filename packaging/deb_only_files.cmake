# Run by cpack once the install is staged, before the package is made: the files that
# belong to the Debian package and to no install by cmake --install. file(COPY), since
# file(INSTALL) would put the staging folder's path under DESTDIR, which cpack sets.
set(overrides "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_VELTIS_SOURCE_DIR}/packaging/lintian-overrides" "${overrides}/veltis21")
file(CHMOD "${overrides}/veltis21" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian" "${overrides}"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
