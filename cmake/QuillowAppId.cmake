# quillow_app_id(<out-var> <site-base>)
#
# The reverse-DNS application id by which the desktop knows the program
# (desktop entry, icons, AppStream data, window association). It is made from
# the product site's address, so a build for another site gets its own id:
# take the host, drop a leading "www.", reverse the labels, write "-" as "_"
# and append ".Quillow". https://www.quillow-video.com gives
# com.quillow_video.Quillow. A label that starts with a digit gets a leading
# "_", as D-Bus names and desktop file ids need.
#
# Hosts that give no id AppStream and the desktop accept stop the
# configuration with the reason: a host of one label (localhost), an IP
# address, and a name with other than ASCII letters, digits, "-" and ".".
function(quillow_app_id out site_base)
  if(site_base MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([^/:@]*|\\[[^]/]*\\])(:[0-9]+)?$")
    set(host "${CMAKE_MATCH_1}")
    if(host MATCHES "^\\[")
      message(FATAL_ERROR "QUILLOW_SITE_BASE names an IP address (${host}): the application id is made "
                          "from a domain name, so use the site's name instead (got '${site_base}')")
    elseif(NOT host MATCHES "^[A-Za-z0-9.-]*$")
      message(FATAL_ERROR "QUILLOW_SITE_BASE has characters in its host other than ASCII letters, digits, "
                          "'-' and '.', which an application id cannot hold: write a non-ASCII name in its "
                          "ASCII form (xn--...) (got '${site_base}')")
    elseif(host MATCHES "^[0-9.]+$")
      message(FATAL_ERROR "QUILLOW_SITE_BASE names an IP address (${host}): the application id is made "
                          "from a domain name, so use the site's name instead (got '${site_base}')")
    elseif(NOT host MATCHES "\\.\\." AND NOT host MATCHES "[^.]\\.[^.]")
      message(FATAL_ERROR "QUILLOW_SITE_BASE has a host of one label (${host}), such as localhost: "
                          "AppStream wants an application id of a domain and a name, so use the site's "
                          "full domain name (got '${site_base}')")
    endif()
  endif()
  if(NOT site_base MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([A-Za-z0-9.-]+)(:[0-9]+)?$")
    message(FATAL_ERROR "QUILLOW_SITE_BASE must be a scheme and a host with no path and no "
                        "trailing slash, such as https://www.example.com (got '${site_base}')")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" host)
  string(REGEX REPLACE "\\.$" "" host "${host}")
  string(REGEX REPLACE "^www\\." "" host "${host}")
  if(host MATCHES "^\\.|\\.\\.|^$")
    message(FATAL_ERROR "QUILLOW_SITE_BASE has an empty label in its host (got '${site_base}')")
  endif()
  string(REPLACE "." ";" labels "${host}")
  list(REVERSE labels)
  set(parts "")
  foreach(label IN LISTS labels)
    string(REPLACE "-" "_" label "${label}")
    if(label MATCHES "^[0-9]")
      set(label "_${label}")
    endif()
    list(APPEND parts "${label}")
  endforeach()
  list(APPEND parts Quillow)
  list(JOIN parts "." id)
  set(${out} "${id}" PARENT_SCOPE)
endfunction()
