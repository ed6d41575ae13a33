// Public entry point of the Quorvel backend client.
export { initializeApp, getApp, getApps, deleteApp } from './app/app';
export type { AppOptions, BackendApp } from './app/app';
export { BackendError } from './internal/errors';
export type { ErrorCode } from './internal/errors';

// Documents, queries and live snapshots
export { Firestore, getFirestore, terminate } from './firestore/firestore';
export {
  collection,
  doc,
  refEqual,
  CollectionReference,
  DocumentReference,
  Query,
} from './firestore/reference';
export type { DocumentData, OrderByDirection, WhereFilterOp } from './firestore/reference';
export {
  query,
  queryEqual,
  where,
  orderBy,
  limit,
  startAfter,
  QueryConstraint,
} from './firestore/query';
export type { QueryConstraintType } from './firestore/query';
export { FieldPath, documentId } from './firestore/field-path';
export { Timestamp } from './firestore/timestamp';
export {
  FieldValue,
  serverTimestamp,
  increment,
  arrayUnion,
  arrayRemove,
  deleteField,
} from './firestore/field-value';
export { DocumentSnapshot, QueryDocumentSnapshot, QuerySnapshot } from './firestore/snapshot';
export type { DocumentChange, DocumentChangeType, SnapshotMetadata } from './firestore/snapshot';
export { getDoc, getDocs, setDoc, updateDoc, deleteDoc, addDoc } from './firestore/operations';
export type {
  SetOptions,
  UpdateData,
  WithFieldValue,
  PartialWithFieldValue,
} from './firestore/writes';
export { WriteBatch, writeBatch } from './firestore/batch';
export { Transaction, runTransaction } from './firestore/transaction';
export type { TransactionOptions } from './firestore/transaction';
export { onSnapshot } from './firestore/listeners';
export type { Unsubscribe, Observer, SnapshotListenOptions } from './firestore/listeners';

// Accounts
export {
  Auth,
  getAuth,
  initializeAuth,
  setPersistence,
  signInWithEmailAndPassword,
  signOut,
  onAuthStateChanged,
  onIdTokenChanged,
  getIdToken,
  getIdTokenResult,
} from './auth/auth';
export type { User, UserCredential, AuthOptions, NextOrObserver } from './auth/auth';
export type { IdTokenResult } from './auth/token';
export {
  browserLocalPersistence,
  browserSessionPersistence,
  inMemoryPersistence,
} from './auth/persistence';
export type { Persistence } from './auth/persistence';

// Callable functions
export { Functions, getFunctions, httpsCallable } from './functions/functions';
export type {
  HttpsCallable,
  HttpsCallableOptions,
  HttpsCallableResult,
} from './functions/functions';

// File storage
export {
  BackendStorage,
  StorageReference,
  getStorage,
  ref,
  uploadBytes,
  getDownloadURL,
} from './storage/storage';
export type { UploadMetadata, UploadResult, FullMetadata } from './storage/storage';
