/* The SDL-92 grammar of the small texts Trellisor reads: names (with quoted operator names),
   qualifiers and path items, type expressions, numbers of instances, virtuality, exported
   procedures, diagram headings, package use clauses and object-model class member texts.
   Each kind of text has its own start token, which the scanner hands over first.
   Nodes belong to the parse's arena (SDLParseContext), so the parser frees nothing itself. */

%code requires {
#include "diagram/SDLParseContext.h"
}

%code provides {
namespace krv {
// The scanner's next token (defined with the scanner); scanner failures come back as FATAL.
int nextSDLToken(SDLYYSTYPE* value, SDLParseContext* ctx);
}  // namespace krv
}

%code {
#include <string>

#include "app/StringCatalog.h"

namespace {

using namespace krv;

int sdlyylex(SDLYYSTYPE* value, SDLParseContext* ctx);
void sdlyyerror(SDLParseContext* ctx, const char* message);

SDLParseSyntaxNode* span(SDLParseContext* ctx, int start, int end) {
  return ctx->make<SDLParseSyntaxNode>(start, end);
}

std::string tokenText(SDLParseContext* ctx, const SDLParseSyntaxNode* node) {
  return std::string(ctx->text.substr(node->start, node->end - node->start));
}

SDLParseIdentifier* identifier(SDLParseContext* ctx, SDLParseQualifier* q, SDLParseName* n) {
  return ctx->make<SDLParseIdentifier>(q ? q->start : n->start, n->end, q, n);
}

SDLParseNameHeading* nameHeading(SDLParseContext* ctx, int start, int kind, SDLParseIdentifier* i) {
  return ctx->make<SDLParseNameHeading>(start, i->end, kind, i);
}

SDLParseVirtualTypeHeading* typeHeading(SDLParseContext* ctx, SDLParseProcedurePreamble* p,
                                        int start, int kind, SDLParseIdentifier* i) {
  return ctx->make<SDLParseVirtualTypeHeading>(p->start >= 0 ? p->start : start, i->end, kind,
                                               p, i);
}

SDLParseIdentifierHeading* identifierHeading(SDLParseContext* ctx, int start, int kind,
                                             SDLParseIdentifier* i, SDLParseTypeExpression* t) {
  return ctx->make<SDLParseIdentifierHeading>(start, t ? t->end : i->end, kind, i, t);
}

SDLParseProcedurePreamble* preamble(SDLParseContext* ctx, SDLParseVirtuality* v,
                                    SDLParseExported* x) {
  int start = v ? v->start : (x ? x->start : -1);
  int end = x ? x->end : (v ? v->end : -1);
  return ctx->make<SDLParseProcedurePreamble>(start, end, v, x);
}

SDLParsePathItem* scopeKind(SDLParseContext* ctx, SDLParseLEXNode* first, SDLParseLEXNode* last,
                            int kind) {
  return ctx->make<SDLParsePathItem>(first->start, last->end, kind, nullptr);
}

int endOf(SDLParseSyntaxNode* node, int fallback) { return node ? node->end : fallback; }

}  // namespace
}

%define api.pure full
%define api.prefix {sdlyy}
%define parse.error custom
%define parse.lac full
%parse-param {krv::SDLParseContext* ctx}
%lex-param {krv::SDLParseContext* ctx}

%union {
  krv::SDLParseLEXNode* lex;
  krv::SDLParseSyntaxNode* span;
  krv::SDLParseSpanList* spans;
  krv::SDLParseName* name;
  krv::SDLParseIdentifier* identifier;
  krv::SDLParseQualifier* qualifier;
  krv::SDLParsePathItem* pathItem;
  krv::SDLParseVirtuality* virtuality;
  krv::SDLParseExported* exported;
  krv::SDLParseProcedurePreamble* preamble;
  krv::SDLParseTypeExpression* typeExpression;
  krv::SDLParseNumberOfBlockInstances* blockInstances;
  krv::SDLParseNumberOfProcessInstances* processInstances;
  krv::SDLParseNameHeading* nameHeading;
  krv::SDLParseVirtualTypeHeading* typeHeading;
  krv::SDLParseIdentifierHeading* identifierHeading;
  krv::SDLParseUseClause* useClause;
  krv::SDLParseParameterKind* parameterKind;
  krv::SDLParseClassOperationParameter* parameter;
  krv::SDLParseClassOperationParameterList* parameters;
}

/* Start tokens: one per kind of text. */
%token START_NAME START_VIRTUAL_NAME START_PROCEDURE_REFERENCE START_PROCESS_REFERENCE
%token START_BLOCK_REFERENCE START_SYSTEM_HEADING START_BLOCK_HEADING START_PROCESS_HEADING
%token START_SERVICE_HEADING START_SUBSTRUCTURE_HEADING START_SYSTEM_TYPE_HEADING
%token START_OPERATOR_HEADING START_PROCEDURE_HEADING START_BLOCK_TYPE_HEADING
%token START_PROCESS_TYPE_HEADING START_SERVICE_TYPE_HEADING START_MACRO_HEADING
%token START_PACKAGE_HEADING START_USE_CLAUSE START_CLASS_ATTRIBUTE START_CLASS_OPERATION
%token START_CLASS_PARAMETER

/* Lexical units. INVALID is a character outside the syntax; FATAL a scanner failure. */
%token <lex> NAME INTEGER CHARSTRING INVALID FATAL
%token <lex> QUAL_OPEN QUAL_CLOSE IMPLIES NE LE GE CONCAT STARGT
%token <lex> LPAR RPAR COMMA SEMI COLON SLASH QUOTE EQ PLUS MINUS STAR LT GT

/* Keywords the grammar uses; every other SDL-92 keyword is OTHER_KEYWORD. */
%token <lex> ADDING AND AS BLOCK EXPORTED FINALIZED GENERATOR IN INHERITS LITERAL MACRO
%token <lex> MACRODEFINITION MOD NEWTYPE NOT OPERATOR OR OUT PACKAGE PROCEDURE PROCESS
%token <lex> REDEFINED REM REMOTE SERVICE SIGNAL SIGNALLIST SUBSTRUCTURE SYNONYM SYNTYPE
%token <lex> SYSTEM TYPE USE VIRTUAL XOR OTHER_KEYWORD

%type <name> name virtual_name_part use_clause
%type <lex> quoted_operator binary_operator macro_keyword entity_kind
%type <identifier> identifier
%type <qualifier> qualifier path_items
%type <pathItem> path_item scope_kind
%type <virtuality> virtuality opt_virtuality
%type <exported> opt_exported
%type <preamble> preamble type_preamble
%type <typeExpression> type_expression opt_type opt_inherits
%type <spans> actual_parameters
%type <span> actual_parameter expression operand primary opt_expression opt_initial_value
%type <span> virtual_name procedure_reference process_reference block_reference
%type <span> class_attribute class_operation
%type <blockInstances> opt_block_instances
%type <processInstances> opt_process_instances
%type <nameHeading> block_heading process_heading service_heading substructure_heading
%type <nameHeading> system_type_heading operator_heading
%type <typeHeading> procedure_heading block_type_heading process_type_heading
%type <typeHeading> service_type_heading
%type <identifierHeading> system_heading macro_heading package_heading
%type <useClause> use_clauses
%type <parameterKind> opt_parameter_kind
%type <parameter> parameter
%type <parameters> parameters opt_parameter_list

%%

start
  : START_NAME name                                { ctx->root = $2; }
  | START_VIRTUAL_NAME virtual_name                { ctx->root = $2; }
  | START_PROCEDURE_REFERENCE procedure_reference  { ctx->root = $2; }
  | START_PROCESS_REFERENCE process_reference      { ctx->root = $2; }
  | START_BLOCK_REFERENCE block_reference          { ctx->root = $2; }
  | START_SYSTEM_HEADING system_heading            { ctx->root = $2; }
  | START_BLOCK_HEADING block_heading              { ctx->root = $2; }
  | START_PROCESS_HEADING process_heading          { ctx->root = $2; }
  | START_SERVICE_HEADING service_heading          { ctx->root = $2; }
  | START_SUBSTRUCTURE_HEADING substructure_heading { ctx->root = $2; }
  | START_SYSTEM_TYPE_HEADING system_type_heading  { ctx->root = $2; }
  | START_OPERATOR_HEADING operator_heading        { ctx->root = $2; }
  | START_PROCEDURE_HEADING procedure_heading      { ctx->root = $2; }
  | START_BLOCK_TYPE_HEADING block_type_heading    { ctx->root = $2; }
  | START_PROCESS_TYPE_HEADING process_type_heading { ctx->root = $2; }
  | START_SERVICE_TYPE_HEADING service_type_heading { ctx->root = $2; }
  | START_MACRO_HEADING macro_heading              { ctx->root = $2; }
  | START_PACKAGE_HEADING package_heading          { ctx->root = $2; }
  | START_USE_CLAUSE use_clauses                   { ctx->root = $2; }
  | START_CLASS_ATTRIBUTE class_attribute          { ctx->root = $2; }
  | START_CLASS_OPERATION class_operation          { ctx->root = $2; }
  | START_CLASS_PARAMETER parameter                { ctx->root = $2; }
  ;

/* Names, qualifiers, identifiers */

name
  : NAME  { $$ = ctx->make<SDLParseName>($1->start, $1->end, tokenText(ctx, $1)); }
  | QUOTE quoted_operator QUOTE
    { $$ = ctx->make<SDLParseName>($1->start, $3->end, "\"" + tokenText(ctx, $2) + "\""); }
  ;

quoted_operator
  : IMPLIES | OR | XOR | AND | IN | NE | LE | GE | CONCAT | MOD | REM | NOT | STARGT
  | EQ | LT | GT | PLUS | MINUS | STAR | SLASH
  ;

qualifier
  : QUAL_OPEN path_items QUAL_CLOSE  { $$ = $2; $$->start = $1->start; $$->end = $3->end; }
  ;

path_items
  : path_item  { $$ = ctx->make<SDLParseQualifier>($1->start, $1->end); $$->items.push_back($1); }
  | path_items SLASH path_item  { $$ = $1; $$->items.push_back($3); $$->end = $3->end; }
  ;

path_item
  : scope_kind name  { $$ = $1; $$->name = $2; $$->end = $2->end; }
  ;

scope_kind
  : SYSTEM               { $$ = scopeKind(ctx, $1, $1, 1); }
  | SYSTEM TYPE          { $$ = scopeKind(ctx, $1, $2, 12); }
  | BLOCK                { $$ = scopeKind(ctx, $1, $1, 2); }
  | BLOCK TYPE           { $$ = scopeKind(ctx, $1, $2, 13); }
  | SUBSTRUCTURE         { $$ = scopeKind(ctx, $1, $1, 3); }
  | PROCESS              { $$ = scopeKind(ctx, $1, $1, 5); }
  | PROCESS TYPE         { $$ = scopeKind(ctx, $1, $2, 15); }
  | SERVICE              { $$ = scopeKind(ctx, $1, $1, 4); }
  | SERVICE TYPE         { $$ = scopeKind(ctx, $1, $2, 14); }
  | PROCEDURE            { $$ = scopeKind(ctx, $1, $1, 6); }
  | PACKAGE              { $$ = scopeKind(ctx, $1, $1, 11); }
  | OPERATOR             { $$ = scopeKind(ctx, $1, $1, 19); }
  | SIGNAL               { $$ = scopeKind(ctx, $1, $1, 0); }
  | TYPE                 { $$ = scopeKind(ctx, $1, $1, 0); }
  ;

identifier
  : name            { $$ = identifier(ctx, nullptr, $1); }
  | qualifier name  { $$ = identifier(ctx, $1, $2); }
  ;

/* Type expressions and expressions */

type_expression
  : identifier  { $$ = ctx->make<SDLParseTypeExpression>($1->start, $1->end, $1, nullptr); }
  | identifier LT actual_parameters GT
    { $$ = ctx->make<SDLParseTypeExpression>($1->start, $4->end, $1, $3); }
  ;

actual_parameters
  : actual_parameter
    { $$ = ctx->make<SDLParseSpanList>($1->start, $1->end); $$->spans.push_back($1); }
  | actual_parameters COMMA actual_parameter  { $$ = $1; $$->spans.push_back($3); $$->end = $3->end; }
  ;

actual_parameter
  : identifier     { $$ = span(ctx, $1->start, $1->end); }
  | INTEGER        { $$ = span(ctx, $1->start, $1->end); }
  | CHARSTRING     { $$ = span(ctx, $1->start, $1->end); }
  | MINUS INTEGER  { $$ = span(ctx, $1->start, $2->end); }
  ;

opt_type
  : %empty                 { $$ = nullptr; }
  | COLON type_expression  { $$ = $2; }
  ;

expression
  : operand
  | expression binary_operator operand  { $$ = span(ctx, $1->start, $3->end); }
  ;

operand
  : primary
  | MINUS operand  { $$ = span(ctx, $1->start, $2->end); }
  | NOT operand    { $$ = span(ctx, $1->start, $2->end); }
  ;

primary
  : INTEGER                { $$ = $1; }
  | CHARSTRING             { $$ = $1; }
  | identifier             { $$ = $1; }
  | LPAR expression RPAR   { $$ = span(ctx, $1->start, $3->end); }
  ;

binary_operator
  : PLUS | MINUS | STAR | SLASH | CONCAT | MOD | REM | AND | OR | XOR
  | EQ | NE | LT | LE | GT | GE | IMPLIES | IN
  ;

opt_expression
  : %empty      { $$ = nullptr; }
  | expression
  ;

/* Virtuality and procedure preambles */

virtuality
  : VIRTUAL    { $$ = ctx->make<SDLParseVirtuality>($1->start, $1->end, 0); }
  | REDEFINED  { $$ = ctx->make<SDLParseVirtuality>($1->start, $1->end, 1); }
  | FINALIZED  { $$ = ctx->make<SDLParseVirtuality>($1->start, $1->end, 2); }
  ;

opt_virtuality
  : %empty  { $$ = nullptr; }
  | virtuality
  ;

opt_exported
  : %empty                 { $$ = nullptr; }
  | EXPORTED               { $$ = ctx->make<SDLParseExported>($1->start, $1->end, nullptr); }
  | EXPORTED AS identifier { $$ = ctx->make<SDLParseExported>($1->start, $3->end, $3); }
  ;

preamble
  : opt_virtuality opt_exported  { $$ = preamble(ctx, $1, $2); }
  ;

type_preamble
  : opt_virtuality  { $$ = preamble(ctx, $1, nullptr); }
  ;

/* Reference symbol texts */

virtual_name
  : virtual_name_part  { $$ = ctx->make<SDLParseTypeNameReference>($1->start, $1->end, nullptr, $1); }
  | virtuality virtual_name_part
    { $$ = ctx->make<SDLParseTypeNameReference>($1->start, $2->end, $1, $2); }
  ;

virtual_name_part
  : name
  ;

procedure_reference
  : preamble name
    { $$ = ctx->make<SDLParseProcedureReference>($1->start >= 0 ? $1->start : $2->start,
                                                 $2->end, $1, $2); }
  ;

process_reference
  : name opt_process_instances opt_type
    { $$ = ctx->make<SDLParseProcessReference>($1->start, endOf($3, endOf($2, $1->end)),
                                               $1, $2, $3); }
  ;

block_reference
  : name opt_block_instances opt_type
    { $$ = ctx->make<SDLParseBlockReference>($1->start, endOf($3, endOf($2, $1->end)),
                                             $1, $2, $3); }
  ;

opt_process_instances
  : %empty  { $$ = nullptr; }
  | LPAR opt_expression RPAR
    { $$ = ctx->make<SDLParseNumberOfProcessInstances>($1->start, $3->end, $2, nullptr); }
  | LPAR opt_expression COMMA opt_expression RPAR
    { $$ = ctx->make<SDLParseNumberOfProcessInstances>($1->start, $5->end, $2, $4); }
  ;

opt_block_instances
  : %empty  { $$ = nullptr; }
  | LPAR expression RPAR
    { $$ = ctx->make<SDLParseNumberOfBlockInstances>($1->start, $3->end, $2); }
  ;

/* Headings. A qualifier stands after the kind keyword, or before it as in composed headings. */

block_heading
  : BLOCK identifier       { $$ = nameHeading(ctx, $1->start, 2, $2); }
  | qualifier BLOCK name   { $$ = nameHeading(ctx, $1->start, 2, identifier(ctx, $1, $3)); }
  ;

process_heading
  : PROCESS identifier opt_process_instances
    { $$ = nameHeading(ctx, $1->start, 5, $2); $$->end = endOf($3, $$->end); }
  | qualifier PROCESS name opt_process_instances
    { $$ = nameHeading(ctx, $1->start, 5, identifier(ctx, $1, $3)); $$->end = endOf($4, $$->end); }
  ;

service_heading
  : SERVICE identifier      { $$ = nameHeading(ctx, $1->start, 4, $2); }
  | qualifier SERVICE name  { $$ = nameHeading(ctx, $1->start, 4, identifier(ctx, $1, $3)); }
  ;

substructure_heading
  : SUBSTRUCTURE identifier      { $$ = nameHeading(ctx, $1->start, 3, $2); }
  | qualifier SUBSTRUCTURE name  { $$ = nameHeading(ctx, $1->start, 3, identifier(ctx, $1, $3)); }
  ;

system_type_heading
  : SYSTEM TYPE identifier opt_inherits
    { $$ = nameHeading(ctx, $1->start, 12, $3); $$->end = endOf($4, $$->end); }
  | qualifier SYSTEM TYPE name opt_inherits
    { $$ = nameHeading(ctx, $1->start, 12, identifier(ctx, $1, $4)); $$->end = endOf($5, $$->end); }
  ;

operator_heading
  : OPERATOR identifier      { $$ = nameHeading(ctx, $1->start, 19, $2); }
  | qualifier OPERATOR name  { $$ = nameHeading(ctx, $1->start, 19, identifier(ctx, $1, $3)); }
  ;

opt_inherits
  : %empty                             { $$ = nullptr; }
  | INHERITS type_expression           { $$ = $2; }
  | INHERITS type_expression ADDING    { $$ = $2; }
  ;

procedure_heading
  : preamble PROCEDURE identifier opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 6, $3); $$->end = endOf($4, $$->end); }
  | preamble qualifier PROCEDURE name opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 6, identifier(ctx, $2, $4)); $$->end = endOf($5, $$->end); }
  ;

block_type_heading
  : type_preamble BLOCK TYPE identifier opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 13, $4); $$->end = endOf($5, $$->end); }
  | type_preamble qualifier BLOCK TYPE name opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 13, identifier(ctx, $2, $5)); $$->end = endOf($6, $$->end); }
  ;

process_type_heading
  : type_preamble PROCESS TYPE identifier opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 15, $4); $$->end = endOf($5, $$->end); }
  | type_preamble qualifier PROCESS TYPE name opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 15, identifier(ctx, $2, $5)); $$->end = endOf($6, $$->end); }
  ;

service_type_heading
  : type_preamble SERVICE TYPE identifier opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 14, $4); $$->end = endOf($5, $$->end); }
  | type_preamble qualifier SERVICE TYPE name opt_inherits
    { $$ = typeHeading(ctx, $1, $2->start, 14, identifier(ctx, $2, $5)); $$->end = endOf($6, $$->end); }
  ;

system_heading
  : SYSTEM identifier opt_type
    { $$ = identifierHeading(ctx, $1->start, 1, $2, $3); }
  | qualifier SYSTEM name opt_type
    { $$ = identifierHeading(ctx, $1->start, 1, identifier(ctx, $1, $3), $4); }
  ;

macro_heading
  : macro_keyword identifier      { $$ = identifierHeading(ctx, $1->start, 7, $2, nullptr); }
  | qualifier macro_keyword name
    { $$ = identifierHeading(ctx, $1->start, 7, identifier(ctx, $1, $3), nullptr); }
  ;

macro_keyword
  : MACRO | MACRODEFINITION
  ;

package_heading
  : PACKAGE identifier      { $$ = identifierHeading(ctx, $1->start, 11, $2, nullptr); }
  | qualifier PACKAGE name
    { $$ = identifierHeading(ctx, $1->start, 11, identifier(ctx, $1, $3), nullptr); }
  ;

/* Package use clauses: use P; use Q / signal S, procedure R; */

use_clauses
  : %empty  { $$ = ctx->make<SDLParseUseClause>(0, 0); }
  | use_clauses use_clause
    { $$ = $1; if ($$->packages.empty()) $$->start = $2->start; $$->packages.push_back($2); $$->end = $2->end; }
  ;

use_clause
  : USE name opt_selection SEMI  { $$ = $2; }
  ;

opt_selection
  : %empty
  | SLASH selections
  ;

selections
  : selection
  | selections COMMA selection
  ;

selection
  : name
  | entity_kind name
  ;

entity_kind
  : SYSTEM TYPE | BLOCK TYPE | PROCESS TYPE | SERVICE TYPE | SIGNAL | PROCEDURE | NEWTYPE
  | SIGNALLIST | GENERATOR | SYNONYM | REMOTE | TYPE | OPERATOR | LITERAL | SYNTYPE
  ;

/* Object-model class member texts */

class_attribute
  : name opt_type opt_initial_value
    { $$ = ctx->make<SDLParseClassAttribute>($1->start, endOf($3, endOf($2, $1->end)),
                                             $1, $2, $3); }
  ;

opt_initial_value
  : %empty         { $$ = nullptr; }
  | EQ expression  { $$ = $2; }
  ;

class_operation
  : name opt_parameter_list opt_type
    { $$ = ctx->make<SDLParseClassOperation>($1->start, endOf($3, endOf($2, $1->end)),
                                             $1, $2, $3); }
  ;

opt_parameter_list
  : %empty     { $$ = nullptr; }
  | LPAR RPAR  { $$ = ctx->make<SDLParseClassOperationParameterList>($1->start, $2->end); }
  | LPAR parameters RPAR  { $$ = $2; $$->start = $1->start; $$->end = $3->end; }
  ;

parameters
  : parameter
    { $$ = ctx->make<SDLParseClassOperationParameterList>($1->start, $1->end);
      $$->parameters.push_back($1); }
  | parameters COMMA parameter  { $$ = $1; $$->parameters.push_back($3); $$->end = $3->end; }
  ;

parameter
  : opt_parameter_kind name opt_type
    { $$ = ctx->make<SDLParseClassOperationParameter>($1 ? $1->start : $2->start,
                                                      endOf($3, $2->end), $1, $2, $3); }
  ;

opt_parameter_kind
  : %empty        { $$ = nullptr; }
  | IN            { $$ = ctx->make<SDLParseParameterKind>($1->start, $1->end, 0); }
  | IN SLASH OUT  { $$ = ctx->make<SDLParseParameterKind>($1->start, $3->end, 1); }
  ;

%%

namespace {

int startToken(SDLStartSymbol symbol) {
  static constexpr int kTokens[] = {
      START_NAME, START_VIRTUAL_NAME, START_PROCEDURE_REFERENCE, START_PROCESS_REFERENCE,
      START_BLOCK_REFERENCE, START_SYSTEM_HEADING, START_BLOCK_HEADING, START_PROCESS_HEADING,
      START_SERVICE_HEADING, START_SUBSTRUCTURE_HEADING, START_SYSTEM_TYPE_HEADING,
      START_OPERATOR_HEADING, START_PROCEDURE_HEADING, START_BLOCK_TYPE_HEADING,
      START_PROCESS_TYPE_HEADING, START_SERVICE_TYPE_HEADING, START_MACRO_HEADING,
      START_PACKAGE_HEADING, START_USE_CLAUSE, START_CLASS_ATTRIBUTE, START_CLASS_OPERATION,
      START_CLASS_PARAMETER};
  return kTokens[static_cast<int>(symbol)];
}

int sdlyylex(SDLYYSTYPE* value, SDLParseContext* ctx) {
  if (!ctx->startSent) {
    ctx->startSent = true;
    value->lex = nullptr;
    return startToken(ctx->startSymbol);
  }
  return nextSDLToken(value, ctx);
}

void fail(SDLParseContext* ctx, std::string message) {
  if (ctx->failed) return;  // keep the first report, e.g. a scanner failure
  ctx->failed = true;
  ctx->message = std::move(message);
}

// Called for stack exhaustion only; syntax errors go through yyreport_syntax_error.
void sdlyyerror(SDLParseContext* ctx, const char* /*message*/) {
  fail(ctx, "yacc stack overflow");
}

}  // namespace

static int yyreport_syntax_error(const yypcontext_t* yyctx, SDLParseContext* ctx) {
  if (yypcontext_token(yyctx) == YYSYMBOL_FATAL) return 0;  // the scanner already reported
  if (ctx->lastWasKeyword) {
    yysymbol_kind_t expected[YYNTOKENS];
    int n = yypcontext_expected_tokens(yyctx, expected, YYNTOKENS);
    for (int i = 0; i < n; ++i) {
      if (expected[i] == YYSYMBOL_NAME) {
        fail(ctx, "A keyword is not allowed as a name.");
        return 0;
      }
    }
  }
  fail(ctx, "syntax error");
  return 0;
}

namespace krv {

bool runSDLGrammar(SDLParseContext* ctx) {
  if (!openSDLScanner(ctx)) return false;
  int rc = sdlyyparse(ctx);
  closeSDLScanner(ctx);
  if (rc == 0 && !ctx->failed && ctx->root) return true;
  if (!ctx->failed) fail(ctx, "syntax error");
  return false;
}

}  // namespace krv
