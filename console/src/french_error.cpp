/*
 * Turns an errno value into the French phrase that finish() puts in parentheses when standard
 * output could not be written. Listed values get a fixed text; others fall through the switch to
 * the number and strerror's wording.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "console.hpp"

namespace console {

std::string french_error(int error) {
  switch (error) {
    case ENOSPC:
      return "plus de place sur le périphérique";
    case EDQUOT:
      return "quota de disque dépassé";
    case EFBIG:
      return "fichier trop gros";
    case EPIPE:
      return "tube fermé par son lecteur";
    // Writer also records EIO itself when a write takes no bytes and gives no reason.
    case EIO:
      return "erreur d'entrée-sortie";
    case EACCES:
      return "permission refusée";
    case EROFS:
      return "système de fichiers en lecture seule";
    case EISDIR:
      return "c'est un répertoire";
    case EBADF:
      return "descripteur de fichier invalide";
    case ENOMEM:
      return "mémoire insuffisante";
    case EAGAIN:
      return "ressource momentanément indisponible";
  }
  // Rarer errors: the system's own text, which names them better than a guess would.
  return "erreur système " + std::to_string(error) + " : " + std::strerror(error);
}

}  // namespace console
