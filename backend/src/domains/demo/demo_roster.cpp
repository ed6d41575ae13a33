// Who works at the demo organisation, and in which services.
#include "domains/demo/demo_roster.h"

namespace quorvel::domains::demo {

// The service tree kept as a flat list: each entry names its parent by id, and only "direction"
// has none. Parents stand before their children, so code that walks the list once from the top
// meets "tech" before "dev", "infra" and "produit". A new service should keep that order and name
// a parent already listed above it.
const std::vector<DemoService>& demo_services() {
  // Built on the first call. C++ initialises a function-local static once, even when several
  // threads arrive together, and later calls return the same vector. The vector is const and its
  // entries point to string literals, so references and pointers to entries stay valid until the
  // program destroys its statics.
  static const std::vector<DemoService> services = {
      {"direction", "Direction générale", nullptr},
      {"rh", "Ressources humaines", "direction"},
      {"finance", "Finance", "direction"},
      {"tech", "Technique", "direction"},
      {"dev", "Développement", "tech"},
      {"infra", "Infrastructure", "tech"},
      {"produit", "Produit", "tech"},
      {"commercial", "Commercial", "direction"},
      {"ventes-france", "Ventes France", "commercial"},
      {"export", "Export", "commercial"},
      {"marketing", "Marketing", "direction"},
  };
  return services;
}

// Each person's `service` must be an id of demo_services(). Nothing here checks it, so renaming a
// service means renaming it in this list too. The first three entries give one account per role,
// with a uid and address named after the role. The others follow one pattern, lower case and
// without accents: "demo-first-last" for the uid and first.last for the address.
const std::vector<DemoPerson>& demo_people() {
  // Values are matched to fields by position (uid, first name, last name, email, service, role).
  // All six are plain strings, so two swapped values would still compile. Not every service has a
  // manager of its own: the three managers sit in "tech", "commercial" and "rh".
  static const std::vector<DemoPerson> people = {
      {"demo-admin", "Camille", "Martin", "admin@demo.quorvel.fr", "direction", "admin"},
      {"demo-manager", "Julien", "Bernard", "manager@demo.quorvel.fr", "tech", "manager"},
      {"demo-membre", "Léa", "Dubois", "membre@demo.quorvel.fr", "dev", "member"},
      {"demo-sophie-thomas", "Sophie", "Thomas", "sophie.thomas@demo.quorvel.fr", "commercial",
       "manager"},
      {"demo-nicolas-robert", "Nicolas", "Robert", "nicolas.robert@demo.quorvel.fr", "rh",
       "manager"},
      {"demo-claire-richard", "Claire", "Richard", "claire.richard@demo.quorvel.fr", "finance",
       "member"},
      {"demo-thomas-petit", "Thomas", "Petit", "thomas.petit@demo.quorvel.fr", "dev", "member"},
      {"demo-manon-durand", "Manon", "Durand", "manon.durand@demo.quorvel.fr", "dev", "member"},
      {"demo-hugo-leroy", "Hugo", "Leroy", "hugo.leroy@demo.quorvel.fr", "dev", "member"},
      {"demo-chloe-moreau", "Chloé", "Moreau", "chloe.moreau@demo.quorvel.fr", "dev", "member"},
      {"demo-lucas-simon", "Lucas", "Simon", "lucas.simon@demo.quorvel.fr", "infra", "member"},
      {"demo-emma-laurent", "Emma", "Laurent", "emma.laurent@demo.quorvel.fr", "infra", "member"},
      {"demo-louis-lefebvre", "Louis", "Lefebvre", "louis.lefebvre@demo.quorvel.fr", "infra",
       "member"},
      {"demo-ines-michel", "Inès", "Michel", "ines.michel@demo.quorvel.fr", "produit", "member"},
      {"demo-gabriel-garcia", "Gabriel", "Garcia", "gabriel.garcia@demo.quorvel.fr", "produit",
       "member"},
      {"demo-jade-david", "Jade", "David", "jade.david@demo.quorvel.fr", "produit", "member"},
      {"demo-arthur-bertrand", "Arthur", "Bertrand", "arthur.bertrand@demo.quorvel.fr",
       "ventes-france", "member"},
      {"demo-louise-roux", "Louise", "Roux", "louise.roux@demo.quorvel.fr", "ventes-france",
       "member"},
      {"demo-jules-vincent", "Jules", "Vincent", "jules.vincent@demo.quorvel.fr", "ventes-france",
       "member"},
      {"demo-alice-fournier", "Alice", "Fournier", "alice.fournier@demo.quorvel.fr",
       "ventes-france", "member"},
      {"demo-raphael-morel", "Raphaël", "Morel", "raphael.morel@demo.quorvel.fr", "export",
       "member"},
      {"demo-lina-girard", "Lina", "Girard", "lina.girard@demo.quorvel.fr", "export", "member"},
      {"demo-adam-andre", "Adam", "André", "adam.andre@demo.quorvel.fr", "export", "member"},
      {"demo-rose-lefevre", "Rose", "Lefèvre", "rose.lefevre@demo.quorvel.fr", "marketing",
       "member"},
      {"demo-paul-mercier", "Paul", "Mercier", "paul.mercier@demo.quorvel.fr", "marketing",
       "member"},
      {"demo-anna-dupont", "Anna", "Dupont", "anna.dupont@demo.quorvel.fr", "marketing", "member"},
      {"demo-maxime-lambert", "Maxime", "Lambert", "maxime.lambert@demo.quorvel.fr", "marketing",
       "member"},
      {"demo-julia-bonnet", "Julia", "Bonnet", "julia.bonnet@demo.quorvel.fr", "rh", "member"},
      {"demo-victor-francois", "Victor", "François", "victor.francois@demo.quorvel.fr", "rh",
       "member"},
      {"demo-zoe-martinez", "Zoé", "Martinez", "zoe.martinez@demo.quorvel.fr", "rh", "member"},
      {"demo-ethan-legrand", "Ethan", "Legrand", "ethan.legrand@demo.quorvel.fr", "finance",
       "member"},
      {"demo-mila-garnier", "Mila", "Garnier", "mila.garnier@demo.quorvel.fr", "finance", "member"},
      {"demo-leo-faure", "Léo", "Faure", "leo.faure@demo.quorvel.fr", "finance", "member"},
      {"demo-agathe-rousseau", "Agathe", "Rousseau", "agathe.rousseau@demo.quorvel.fr", "direction",
       "member"},
      {"demo-samuel-blanc", "Samuel", "Blanc", "samuel.blanc@demo.quorvel.fr", "dev", "member"},
      {"demo-eva-guerin", "Eva", "Guérin", "eva.guerin@demo.quorvel.fr", "dev", "member"},
      {"demo-noah-muller", "Noah", "Muller", "noah.muller@demo.quorvel.fr", "infra", "member"},
      {"demo-lou-henry", "Lou", "Henry", "lou.henry@demo.quorvel.fr", "produit", "member"},
      {"demo-tom-roussel", "Tom", "Roussel", "tom.roussel@demo.quorvel.fr", "export", "member"},
      {"demo-nina-perrin", "Nina", "Perrin", "nina.perrin@demo.quorvel.fr", "ventes-france",
       "member"},
  };
  return people;
}

// Covers only part of the roster: 11 of the 40 people have an entry, so a lookup by uid must
// expect to find nothing. Each uid here also appears in demo_people(), and changing one there
// without changing it here would leave the look attached to nobody.
const std::vector<DemoLook>& demo_looks() {
  // A picture's file name is the uid followed by ".svg", so a changed uid also needs its picture
  // renamed. Three entries have a pseudonym but a null picture, which makes the pointer something
  // to test before building a string from it.
  static const std::vector<DemoLook> looks = {
      {"demo-admin", "Camille M.", nullptr},
      {"demo-manager", "Julien", "/demo/avatars/demo-manager.svg"},
      {"demo-sophie-thomas", "Sophie T.", "/demo/avatars/demo-sophie-thomas.svg"},
      {"demo-nicolas-robert", "Nico", "/demo/avatars/demo-nicolas-robert.svg"},
      {"demo-mila-garnier", "Mila", "/demo/avatars/demo-mila-garnier.svg"},
      {"demo-leo-faure", "Léo F.", nullptr},
      {"demo-samuel-blanc", "Sam", "/demo/avatars/demo-samuel-blanc.svg"},
      {"demo-eva-guerin", "Eva G.", "/demo/avatars/demo-eva-guerin.svg"},
      {"demo-noah-muller", "Noah", "/demo/avatars/demo-noah-muller.svg"},
      {"demo-lou-henry", "Lou", "/demo/avatars/demo-lou-henry.svg"},
      {"demo-nina-perrin", "Nina P.", nullptr},
  };
  return looks;
}

}  // namespace quorvel::domains::demo
